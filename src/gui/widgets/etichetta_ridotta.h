#pragma once
// A one-line label that, given less room than its text needs, draws the text elided and
// shows the whole of it as its tooltip.

#include <QLabel>

namespace ludrano {

class EtichettaRidotta : public QLabel {
    Q_OBJECT

public:
    explicit EtichettaRidotta(const QString& testo = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // Whether the text is drawn shortened at the current width.
    bool ridotta() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* e) override;

private:
    void aggiorna_suggerimento();
};

} // namespace ludrano

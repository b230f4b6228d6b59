#pragma once
// A one-line label or push button that, given less room than its text needs, draws the
// text elided and shows the whole of it as its tooltip.

#include <QLabel>
#include <QPushButton>

namespace ludrano {

class EtichettaRidotta : public QLabel {
    Q_OBJECT

public:
    explicit EtichettaRidotta(const QString& testo = {}, QWidget* parent = nullptr);
    // Where the text is shortened: at its end (the default) or, for paths, in its middle.
    void setElideMode(Qt::TextElideMode modo) { m_modo = modo; update(); }

    QSize minimumSizeHint() const override;
    // Whether the text is drawn shortened at the current width.
    bool ridotta() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* e) override;

private:
    void aggiorna_suggerimento();
    Qt::TextElideMode m_modo = Qt::ElideRight;
};

// A button whose text is cut at its end rather than at both (a centred text that does not
// fit loses its first and last letters).
class PulsanteRidotto : public QPushButton {
    Q_OBJECT

public:
    explicit PulsanteRidotto(const QString& testo = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    bool ridotto() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ludrano

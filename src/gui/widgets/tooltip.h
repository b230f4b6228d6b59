#pragma once
// A hover tooltip of our own: shown at once when the pointer enters the widget, just
// above it, and destroyed when the pointer leaves (QToolTip waits and places itself).

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace ludrano {

class Tooltip : public QObject {
    Q_OBJECT

public:
    // Lives as a child of the widget, so it (and a tooltip being shown) goes with it.
    Tooltip(QWidget* widget, const QString& testo);
    ~Tooltip() override;

    void imposta_testo(const QString& testo) { m_testo = testo; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mostra();
    void nascondi();

    QWidget* m_widget;
    QString m_testo;
    QPointer<QLabel> m_finestra; // only while the pointer is over the widget
};

// Attaches a tooltip with that text to the widget; a widget that has one gets the new text.
void _tip(QWidget* widget, const QString& text);

} // namespace ludrano

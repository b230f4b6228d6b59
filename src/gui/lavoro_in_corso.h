#pragma once
// The sign of a long road (reading a log, an import, a merge): the busy cursor and, on a
// status label, the text of what is being done. Both go back when the road ends.

#include <QPointer>
#include <QString>

class QLabel;

namespace ludrano {

class LavoroInCorso {
public:
    // `stato` may be null (cursor only); the label is repainted at once, as the road
    // below blocks the event loop.
    explicit LavoroInCorso(QLabel* stato = nullptr, const QString& testo = {});
    ~LavoroInCorso();
    LavoroInCorso(const LavoroInCorso&) = delete;
    LavoroInCorso& operator=(const LavoroInCorso&) = delete;

    // Ends early (before a message box, say). The label gets its text back unless the
    // road wrote a new one.
    void fine();

private:
    bool m_attivo = true;
    QPointer<QLabel> m_stato;
    QString m_testo;
    QString m_testo_prima;
    QString m_stile_prima;
};

} // namespace ludrano

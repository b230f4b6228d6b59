#pragma once
// "Dazerod UDO": the satellite contacts of the log that LoTW would refuse, one card each, with
// the fixes to apply and the values to type; the unresolved ones can be exported.

#include "core/qso.h"
#include "radio/dottore_sat.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace ludrano {

class LudranoApp;

class DottoreSatDialog : public QDialog {
    Q_OBJECT

public:
    struct Voce {
        QsoPtr qso;
        int posizione = 0; // in the log when the check ran
        QList<ProblemaSat> problemi;
        // Per problem: its check box (proposals) or its entry (manual values).
        QList<QCheckBox*> caselle;
        QList<QLineEdit*> campi;
        bool irrisolto() const;
    };

    // The listed contacts of the log, with their problems (satellite contacts only).
    static QList<Voce> analizza(const QsoList& log, int* satellitari = nullptr);

    DottoreSatDialog(LudranoApp* app, QList<Voce> voci, int satellitari);

    const QList<Voce>& voci() const { return m_voci; }
    void applica();
    void esporta_non_risolti();

private:
    QWidget* scheda(Voce& v, QWidget* parent, bool scuro);

    LudranoApp* m_app;
    QList<Voce> m_voci;
};

} // namespace ludrano

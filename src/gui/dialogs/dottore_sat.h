#pragma once
// "Dazerod UDO": the satellite contacts of the log that LoTW would refuse, one card each, with
// the fixes to apply and the values to type; the unresolved ones can be exported. The ticks and
// typed values live with the listed contacts, so that only the cards in sight need to exist.

#include "core/qso.h"
#include "radio/dottore_sat.h"

#include <QDialog>

namespace ludrano {

class ElencoSchede;
class LudranoApp;

class DottoreSatDialog : public QDialog {
    Q_OBJECT

public:
    struct Voce {
        QsoPtr qso;
        int posizione = 0; // in the log when the check ran
        QList<ProblemaSat> problemi;
        // Per problem: whether its proposal is ticked, and the value typed for a manual one.
        QList<bool> spunte;
        QList<QString> valori;
        bool irrisolto() const;
    };

    // The listed contacts of the log, with their problems (satellite contacts only).
    static QList<Voce> analizza(const QsoList& log, int* satellitari = nullptr);

    DottoreSatDialog(LudranoApp* app, QList<Voce> voci, int satellitari);

    const QList<Voce>& voci() const { return m_voci; }
    // The list of cards; null when no contact is listed.
    ElencoSchede* elenco() const { return m_elenco; }
    void applica();
    void esporta_non_risolti();

private:
    QWidget* scheda(int i, QWidget* parent);

    LudranoApp* m_app;
    QList<Voce> m_voci;
    ElencoSchede* m_elenco = nullptr;
    bool m_scuro = false;
};

} // namespace ludrano

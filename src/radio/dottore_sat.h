#pragma once
// The satellite-contact check: the fields of a satellite contact that LoTW would refuse or
// file wrongly (PROP_MODE, SAT_NAME and the band of QO-100 contacts), each with its fix.

#include "core/qso.h"

#include <QList>
#include <QString>

#include <optional>

namespace ludrano {

struct ProblemaSat {
    QString testo;
    QString campo;          // prop_mode, sat_name or band
    QString valore_attuale; // "(vuoto)" when empty
    std::optional<QString> valore_proposto; // none: the operator types the value
    bool sicuro = false;    // ticked when the window opens
};

// A contact with a satellite name, or with PROP_MODE SAT.
bool e_qso_satellite(const Qso& q);
// The problems of one contact, in rule order; empty when there are none.
QList<ProblemaSat> _analizza_qso_sat(const Qso& q);

} // namespace ludrano

#pragma once
// The station-info window of a HamQTH look-up. Started for a contact of the grid, it offers
// buttons that copy the name, locator, QSL route and country into that very contact (the
// record taken when the look-up started, not whatever row its index names by now).

#include "core/qso.h"
#include "net/hamqth.h"

#include <QDialog>

namespace ludrano {

class LudranoApp;

class HamQTHDialog : public QDialog {
    Q_OBJECT

public:
    // qso: the contact the look-up was started for, or none (no apply buttons then).
    HamQTHDialog(LudranoApp* parent, const net::InfoStazione& info, QsoPtr qso = {});

    // Writes the value into the contact, when it is still in the log, and redraws the grid.
    void applica(const QString& campo, const QString& valore, const QString& etichetta);

    const net::InfoStazione info;

private:
    LudranoApp* app_ref;
    QsoPtr m_qso;
};

} // namespace ludrano

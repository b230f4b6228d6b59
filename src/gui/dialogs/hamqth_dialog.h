#pragma once
// The station-info window of a HamQTH look-up. Started for a contact of the grid, it offers
// buttons that copy the name, locator, QSL route and country into that very contact (the
// record taken when the look-up started, not whatever row its index names by now). It shows
// each value on one line, cut to a length that keeps the window its size.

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
    // The longest value shown, in characters.
    static constexpr int kTestoMassimo = 48;

private:
    LudranoApp* app_ref;
    QsoPtr m_qso;
};

// The look-up of `call` on a worker, behind a small window whose Cancel (or closing) ends it;
// the outcome (the station window for `qso`, or a box) comes on the UI thread. While one runs,
// asking again raises its window instead.
void avvia_ricerca_hamqth(LudranoApp* app, const QString& call, QsoPtr qso, const QString& user,
                          const QString& pass);

} // namespace ludrano

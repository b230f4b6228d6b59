#pragma once
// The main window's WSJT-X listener opened, listening on loopback at `porta` and adding every
// contact it hears to the log; null (after a failure) when it did not start.

#include "gui/dialogs/wsjtx_listener.h"
#include "gui/main_window.h"

#include "widget_test.h"

#include <QCheckBox>
#include <QLineEdit>

namespace ludrano::test {

inline WSJTXListener* ascolta_wsjtx(LudranoApp& w, quint16 porta)
{
    w.apri_wsjtx();
    auto* ascolto = qobject_cast<WSJTXListener*>(w._wsjtx_win.data());
    EXPECT_TRUE(ascolto);
    if (!ascolto)
        return nullptr;
    trova<QLineEdit>(*ascolto, "entry_indirizzo")->setText(QStringLiteral("127.0.0.1"));
    trova<QLineEdit>(*ascolto, "entry_porta")->setText(QString::number(porta));
    clic(*ascolto, "btn_avvia");
    EXPECT_TRUE(ascolto->_running());
    if (!ascolto->_running())
        return nullptr;
    trova<QCheckBox>(*ascolto, "chk_auto_add")->setChecked(true);
    return ascolto;
}

} // namespace ludrano::test

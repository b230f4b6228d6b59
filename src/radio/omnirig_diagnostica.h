#pragma once
// What OmniRig's rig files say about a rig. The backend's configuration and split texts
// are members of OmniRigControl (radio/omnirig.h), defined in omnirig_diagnostica.cpp;
// their texts are fixed Italian in both interface languages.

#include <QList>
#include <QPair>
#include <QString>

namespace ludrano {

// Parameter name and mode text ("pmCW_U", "CW"), in the order pmCW_U, pmCW_L, pmSSB_U,
// pmSSB_L, pmDIG_U, pmDIG_L, pmAM, pmFM.
using ModiSupportati = QList<QPair<QString, QString>>;

// The mode parameters whose section header ("[pmFM]", exact case) a rig file holds; empty
// for an empty path or a file that is missing or unreadable.
ModiSupportati _modi_supportati_da_ini(const QString& path_ini);

} // namespace ludrano

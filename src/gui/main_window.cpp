#include "gui/main_window.h"

#include "config.h"
#include "gui/qso_table_model.h"
#include "radio/omnirig.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace ludrano {

LudranoApp::Tempi LudranoApp::tempi;

LudranoApp::LudranoApp()
{
    setObjectName(QStringLiteral("LudranoApp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ADIF VEK 2.5  —  QX0VEK"));
    resize(1100, 850);
    setMinimumSize(1000, 750);
    _imposta_icona();

    QWidget* splash = tempi.mostra_splash ? _mostra_splash() : nullptr;

    const QDir home(QDir::homePath());
    profilo_path = home.filePath(QStringLiteral(".ludrano_profilo.json"));
    profili_path = home.filePath(QStringLiteral(".adif_vek_profili.json"));
    storico_path = home.filePath(QStringLiteral(".ludrano_storico.json"));
    formati_qsl_path = home.filePath(QStringLiteral(".adif_vek_formati_qsl.json"));
    impostazioni_apertura_path = home.filePath(QStringLiteral(".adif_vek_apertura.json"));
    var_tema = QStringLiteral("System");

    crea_interfaccia();
    setWindowState(windowState() | Qt::WindowMaximized);
    _chiudi_splash(splash);
}

LudranoApp::~LudranoApp() = default;

void LudranoApp::crea_interfaccia()
{
    crea_menu();

    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lbl_status = new QLabel(T("nessun_file"), central);
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    lbl_filtri = new QLabel(T("nessun_filtro"), central);
    lbl_filtri->setObjectName(QStringLiteral("lbl_filtri"));
    lay->addWidget(lbl_status);
    lay->addWidget(lbl_filtri);

    tree = new QTreeView(central);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_model = new QsoTableModel(this);
    m_model->set_colonne({
        {QStringLiteral("Call"), field_id(u"call")},
        {QStringLiteral("Data"), field_id(u"qso_date")},
        {QStringLiteral("UTC"), field_id(u"time_on")},
        {QStringLiteral("Banda"), field_id(u"band")},
        {QStringLiteral("Modo"), field_id(u"mode")},
        {QStringLiteral("Freq"), field_id(u"freq")},
    });
    tree->setModel(m_model);
    lay->addWidget(tree, 1);
    setCentralWidget(central);

    // The OmniRig backend connects to nothing until a rig operation needs it.
    _omnirig_reale_own = std::make_unique<OmniRigControl>();
    _omnirig_reale = _omnirig_reale_own.get();
    _omnirig_reale->avvio_auto = false;
    _omnirig = _omnirig_reale;
}

void LudranoApp::crea_menu()
{
    menuBar()->clear();
    QMenu* file = menuBar()->addMenu(T("menu_cascade_file"));
    QAction* apri = file->addAction(T("menu_apri_adif"), this, [this] { sfoglia_file(); });
    apri->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    QAction* salva = file->addAction(T("menu_salva_adif"), this, [this] { salva_adif(); });
    salva->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    file->addSeparator();
    file->addAction(T("menu_esci"), this, [this] { _chiudi_app(); });

    QMenu* aiuto = menuBar()->addMenu(T("menu_cascade_aiuto"));
    QAction* manuale = aiuto->addAction(T("menu_manuale"), this, [this] { _apri_manuale(); });
    manuale->setShortcut(QKeySequence(QStringLiteral("F1")));
    aiuto->addAction(T("menu_about"), this, [this] { _about(); });
}

QsoList& LudranoApp::_qsos_attivi()
{
    return qsos_filtrati.isEmpty() ? qsos_caricati : qsos_filtrati;
}

void LudranoApp::_aggiorna_tree()
{
    if (tree)
        tree->clearSelection();
    m_model->reimposta(&_qsos_attivi());
}

} // namespace ludrano

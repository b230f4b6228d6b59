/*
 * Builds the main window in order: home-folder paths, the profiles archive opened on one of them,
 * the widgets, then the profile load and grid colours. The splash, when enabled, spans all of it.
 * Two lookups follow: the window above an object, and the list that commands work on.
 */
#include "gui/main_window.h"

#include "config.h"
#include "core/profili.h"
#include "gui/scrittura_lavoratore.h"
#include "gui/tema.h"
#include "pdf/lavoro_pdf.h"
#include "radio/omnirig.h"

#include <QDir>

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
    var_tema = tema_applicato();
    m_archivio = std::make_unique<ArchivioProfili>(profili_path);
    // What the credential store says after a write has returned (a refusal, a silence).
    m_archivio->al_avviso([this](const EsitoScrittura& e) { esito_profili(e); });
    _carica_impostazioni_apertura();

    crea_interfaccia();
    // A replacing log has no saved file yet and belongs to the profile active at that moment.
    connect(this, &LudranoApp::log_sostituito, this, [this] {
        m_salvato_in.clear();
        m_profilo_del_log = profilo_attivo;
    });
    carica_profilo();
    _aggiorna_colori_tree();
    setWindowState(windowState() | Qt::WindowMaximized);
    _chiudi_splash(splash);
}

// Defaulted here because the unique_ptr members need complete types, which the header only
// forward-declares.
LudranoApp::~LudranoApp() = default;

LudranoApp* app_sopra(QObject* o)
{
    // The search starts at `o` itself; null gives null.
    for (; o; o = o->parent())
        if (auto* app = qobject_cast<LudranoApp*>(o))
            return app;
    return nullptr;
}

QsoList& LudranoApp::_qsos_attivi()
{
    // An empty view means the whole log: with 500 contacts loaded and a filter matching 0, all 500
    // are returned.
    return qsos_filtrati.isEmpty() ? qsos_caricati : qsos_filtrati;
}

} // namespace ludrano

#include "gui/scrittura_lavoratore.h"

#include "config.h"
#include "gui/lavoro_in_corso.h"
#include "gui/lavoro_rete.h"

#include <QEventLoop>
#include <QObject>

#include <atomic>
#include <memory>

namespace ludrano {

std::function<void()> passo_scrittura;

namespace {

constexpr const char* kInCorso = "scrittura_lavoratore";

// A wait for the writes ends once none is left under way, after the last one's outcome was told.
void fine_attese_se_nessuna(LudranoApp* app)
{
    if (scritture_in_corso(app) == 0)
        for (QEventLoop* l :
             app->findChildren<QEventLoop*>(QStringLiteral("attesa_scritture"), Qt::FindDirectChildrenOnly))
            l->quit();
}

// The job, a child of the main window: destroyed with it, it stops the write and waits for
// its worker, which goes no further than its next look.
class Scrittura : public QObject {
public:
    explicit Scrittura(LudranoApp* app) : QObject(app), m_app(app)
    {
        setObjectName(QLatin1String(kInCorso));
    }

    void avvia(LudranoApp::ScritturaConfermata conferma, std::function<int(const SorveglianzaScrittura&)> scrivi,
               std::function<void(const EsitoSalvataggio&)> fine)
    {
        const auto fermo = m_fermo;
        m_lavoro.avvia<EsitoSalvataggio>(
            [scrivi = std::move(scrivi), fermo, passo = passo_scrittura] {
                SorveglianzaScrittura s;
                s.fermo = fermo.get();
                s.passo = passo;
                EsitoSalvataggio e;
                try {
                    e.scritti = scrivi(s);
                } catch (const ScritturaFermata&) {
                    // Nothing was written: never told as a success.
                    e.errore = T("scrittura_fermata");
                } catch (const std::exception& ex) {
                    e.errore = QString::fromUtf8(ex.what());
                }
                return e;
            },
            [this, conferma = std::move(conferma), fine = std::move(fine)](EsitoSalvataggio e) {
                setObjectName({}); // no longer under way
                deleteLater();
                m_app->_scrittura_conclusa(conferma, e.errore.isEmpty());
                fine(e);
                fine_attese_se_nessuna(m_app);
            },
            [fermo] { fermo->store(true); });
    }

    void ferma() { m_fermo->store(true); }

private:
    LudranoApp* m_app;
    std::shared_ptr<std::atomic<bool>> m_fermo = std::make_shared<std::atomic<bool>>(false);
    LavoroRete m_lavoro;
};

} // namespace

void scrivi_su_lavoratore(LudranoApp* app, LudranoApp::ScritturaConfermata conferma,
                          std::function<int(const SorveglianzaScrittura&)> scrivi,
                          std::function<void(const EsitoSalvataggio&)> fine)
{
    (new Scrittura(app))->avvia(std::move(conferma), std::move(scrivi), std::move(fine));
}

bool attendi_scritture(LudranoApp* app)
{
    const int n = scritture_in_corso(app);
    if (n == 0)
        return true;
    if (app->findChild<QEventLoop*>(QStringLiteral("attesa_scritture"), Qt::FindDirectChildrenOnly))
        return false;
    LavoroInCorso lavoro(app->lbl_status, T("attesa_scritture", {{"n", n}}));
    QEventLoop attesa(app);
    attesa.setObjectName(QStringLiteral("attesa_scritture"));
    // The last write to end quits it, once its outcome was told.
    attesa.exec(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void ferma_scritture(LudranoApp* app)
{
    for (Scrittura* s : app->findChildren<Scrittura*>(QLatin1String(kInCorso), Qt::FindDirectChildrenOnly))
        s->ferma();
}

int scritture_in_corso(const LudranoApp* app)
{
    return static_cast<int>(app->findChildren<QObject*>(QLatin1String(kInCorso), Qt::FindDirectChildrenOnly).size());
}

ScritturaAnnunciata::ScritturaAnnunciata(LudranoApp* app) : m_app(app), m_segno(new QObject(app))
{
    m_segno->setObjectName(QLatin1String(kInCorso));
}

ScritturaAnnunciata::~ScritturaAnnunciata()
{
    delete m_segno.data();
    if (m_app)
        fine_attese_se_nessuna(m_app);
}

} // namespace ludrano

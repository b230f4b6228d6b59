#include "gui/scrittura_lavoratore.h"

#include "gui/lavoro_rete.h"
#include "gui/main_window.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace ludrano {

std::function<void()> passo_scrittura;

namespace {

// The job, a child of the main window: destroyed with it, it stops the write and waits for
// its worker, which goes no further than its next look.
class Scrittura : public QObject {
public:
    explicit Scrittura(LudranoApp* app) : QObject(app) { setObjectName(QStringLiteral("scrittura_lavoratore")); }

    void avvia(std::function<int(const SorveglianzaScrittura&)> scrivi, std::function<void(const EsitoSalvataggio&)> fine)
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
                    // Only the program's end stops a write, and then nobody waits for it.
                } catch (const std::exception& ex) {
                    e.errore = QString::fromUtf8(ex.what());
                }
                return e;
            },
            [this, fine = std::move(fine)](EsitoSalvataggio e) {
                setObjectName({}); // no longer under way
                deleteLater();
                fine(e);
            },
            [fermo] { fermo->store(true); });
    }

    void ferma() { m_fermo->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_fermo = std::make_shared<std::atomic<bool>>(false);
    LavoroRete m_lavoro;
};

} // namespace

void scrivi_su_lavoratore(LudranoApp* app, std::function<int(const SorveglianzaScrittura&)> scrivi,
                          std::function<void(const EsitoSalvataggio&)> fine)
{
    (new Scrittura(app))->avvia(std::move(scrivi), std::move(fine));
}

void ferma_scritture(LudranoApp* app)
{
    for (Scrittura* s : app->findChildren<Scrittura*>(QStringLiteral("scrittura_lavoratore"), Qt::FindDirectChildrenOnly))
        s->ferma();
}

int scritture_in_corso(const LudranoApp* app)
{
    return static_cast<int>(app->findChildren<QObject*>(QStringLiteral("scrittura_lavoratore"), Qt::FindDirectChildrenOnly).size());
}

} // namespace ludrano

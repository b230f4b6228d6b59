// Closing the main window: the unsaved-changes question and the rig program.

#include "radio/omnirig.h"
#include "scripted_prompts.h"
#include "test_env.h"

using namespace ludrano;
using namespace ludrano::test;

namespace {

// A backend that records whether closing asked it to end the rig program.
class BackendFinto : public OmniRigControl {
public:
    bool avviato = false;
    int chiusure = 0;
    bool avviato_da_noi() const override { return avviato; }
    bool chiudi_omnirig(bool) override
    {
        ++chiusure;
        return true;
    }
};

} // namespace

TEST_F(HomeTest, ClosingAsksOnlyAboutUnsavedChangesInANonEmptyLog)
{
    using OF = Prompts::OutputFolder;
    struct Case {
        const char* nome;
        bool log;
        bool modificato;
        std::vector<ScriptedPrompts::Answer> risposte;
        bool chiude;
        QStringList domande;
    };
    const Case cases[] = {
        {"unchanged", true, false, {}, true, {}},
        {"flag but empty log", false, true, {}, true, {}},
        {"cancel", true, true, {ScriptedPrompts::Cancel{}}, false, {"yes_no_cancel"}},
        {"no", true, true, {false}, true, {"yes_no_cancel"}},
        {"yes, then the save dialog is cancelled", true, true, {true, OF::StandardDialog, ScriptedPrompts::Cancel{}},
         false, {"yes_no_cancel", "output_folder", "save_file"}},
        {"yes, saved", true, true, {true, OF::Create}, true, {"yes_no_cancel", "output_folder", "info"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        PromptsScope p;
        for (const auto& a : c.risposte)
            p->queue(a);
        Finestra w;
        if (c.log)
            w->qsos_caricati = {make_qso({{"call", "K1AA"}})};
        w->_log_modificato = c.modificato;
        EXPECT_EQ(w->close(), c.chiude);
        EXPECT_EQ(w->chiusura_confermata(), c.chiude);
        EXPECT_EQ(p->kinds(), c.domande);
        if (!c.domande.isEmpty()) {
            EXPECT_EQ(p->calls()[0].title, "Uscire da ADIF VEK?");
        }
    }
}

TEST_F(HomeTest, ClosingEndsTheRigProgramOnlyWhenThisProgramStartedIt)
{
    for (bool avviato : {false, true}) {
        PromptsScope p;
        Finestra w;
        BackendFinto b;
        b.avviato = avviato;
        w->_omnirig = &b;
        EXPECT_TRUE(w->close());
        EXPECT_EQ(b.chiusure, avviato ? 1 : 0);
        w->_omnirig = nullptr;
    }
}

TEST_F(HomeTest, MainWindowStartsEmptyWithItsFilesInHome)
{
    Finestra w;
    EXPECT_EQ(w->windowTitle(), "ADIF VEK 2.5  —  QX0VEK");
    EXPECT_EQ(w->minimumSize(), QSize(1000, 750));
    EXPECT_TRUE(w->qsos_caricati.isEmpty());
    EXPECT_FALSE(w->_log_modificato);
    EXPECT_EQ(w->profili_path, home.file(QStringLiteral(".adif_vek_profili.json")));
    EXPECT_EQ(w->profilo_path, home.file(QStringLiteral(".ludrano_profilo.json")));
    EXPECT_EQ(w->storico_path, home.file(QStringLiteral(".ludrano_storico.json")));
    EXPECT_EQ(w->impostazioni_apertura_path, home.file(QStringLiteral(".adif_vek_apertura.json")));
    EXPECT_EQ(w->formati_qsl_path, home.file(QStringLiteral(".adif_vek_formati_qsl.json")));
    ASSERT_NE(w->_omnirig_reale, nullptr);
    EXPECT_EQ(w->_omnirig, w->_omnirig_reale);
    EXPECT_FALSE(w->_omnirig_reale->avvio_auto);
    EXPECT_FALSE(w->_omnirig->disponibile()); // no COM automation on this system
    EXPECT_EQ(w->_radio_backend, "omnirig");
}

// The questions as the operator meets them: the interactive prompts' own message boxes,
// answered by real keys. Escape on a question with Cancel cancels; Enter takes the default.

#include "gui/prompts.h"

#include "mano_sui_modali.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// The interactive prompts for the life of the object.
struct PromptsVeri {
    PromptsVeri() { set_prompts(nullptr); }
    ~PromptsVeri() { set_prompts(nullptr); }
};

} // namespace

TEST(Domande, EscapeCancelsEveryThreeButtonQuestionAndEnterTakesTheDefault)
{
    PromptsVeri veri;
    using Risposta = std::optional<bool>;
    const std::function<Risposta()> tre = [] { return prompts().ask_yes_no_cancel(nullptr, "Q", "Salvare?"); };
    const std::function<Risposta()> tre_no = [] {
        return prompts().ask_yes_no_cancel_default_no(nullptr, "Q", "Sostituire?");
    };
    const std::function<Risposta()> due_no = [] {
        return Risposta(prompts().ask_yes_no_default_no(nullptr, "Q", "Sostituire?"));
    };
    struct Caso {
        const char* nome;
        const std::function<Risposta()>& chiedi;
        Qt::Key tasto;
        Risposta attesa;
    };
    const Caso casi[] = {
        {"yes/no/cancel, Escape", tre, Qt::Key_Escape, std::nullopt},
        {"yes/no/cancel with No by default, Escape", tre_no, Qt::Key_Escape, std::nullopt},
        {"yes/no/cancel with No by default, Enter", tre_no, Qt::Key_Return, false},
        {"yes/no with No by default, Escape", due_no, Qt::Key_Escape, false},
        {"yes/no with No by default, Enter", due_no, Qt::Key_Return, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ManoSuiModali mano([&c](QWidget* m) { ManoSuiModali::premi(m, c.tasto); });
        EXPECT_EQ(c.chiedi(), c.attesa);
        EXPECT_EQ(mano.visti(), QStringList{"QMessageBox"});
        EXPECT_EQ(mano.scaduti(), 0);
    }
}

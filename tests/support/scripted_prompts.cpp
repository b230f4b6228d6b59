/*
 * Stands in for the user at every box and dialog. Each question first records its kind, title and
 * text, then takes one answer from the front of a queue, so a test must queue answers in the order
 * the questions will come. An answer of the wrong type is used up and reads as a refusal or a
 * cancel. The scope object at the end installs these prompts and removes them again.
 */
#include "scripted_prompts.h"

namespace ludrano::test {

QStringList ScriptedPrompts::kinds() const
{
    QStringList out;
    for (const Call& c : m_calls)
        out << c.kind;
    return out;
}

void ScriptedPrompts::record(const char* kind, const QString& title, const QString& text)
{
    m_calls.push_back({QString::fromLatin1(kind), title, text});
}

// An empty queue is counted and gives no answer, so a test can tell a question it did not expect
// from a Cancel it queued. A wrong-typed answer is not counted, since the queue did hold
// something.
std::optional<ScriptedPrompts::Answer> ScriptedPrompts::next()
{
    if (m_answers.empty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    Answer a = std::move(m_answers.front());
    m_answers.pop_front();
    return a;
}

bool ScriptedPrompts::ask_yes_no(QWidget*, const QString& title, const QString& text)
{
    record("yes_no", title, text);
    const auto a = next();
    // True needs a queued bool that is true; a path, a Cancel or an empty queue all read as no.
    return a && std::holds_alternative<bool>(*a) && std::get<bool>(*a);
}

bool ScriptedPrompts::ask_yes_no_default_no(QWidget*, const QString& title, const QString& text)
{
    record("yes_no_default_no", title, text);
    const auto a = next();
    return a && std::holds_alternative<bool>(*a) && std::get<bool>(*a);
}

std::optional<bool> ScriptedPrompts::ask_yes_no_cancel(QWidget*, const QString& title, const QString& text)
{
    record("yes_no_cancel", title, text);
    const auto a = next();
    if (a && std::holds_alternative<bool>(*a))
        return std::get<bool>(*a);
    // Here no and cancel stay apart: a queued false returns false, while Cancel, another type or
    // an empty queue returns nullopt.
    return std::nullopt;
}

std::optional<bool> ScriptedPrompts::ask_yes_no_cancel_default_no(QWidget*, const QString& title, const QString& text)
{
    record("yes_no_cancel_default_no", title, text);
    const auto a = next();
    if (a && std::holds_alternative<bool>(*a))
        return std::get<bool>(*a);
    return std::nullopt;
}

QString ScriptedPrompts::open_file(QWidget*, const QString& title, const QString& filters)
{
    record("open_file", title, filters);
    const auto a = next();
    return a && std::holds_alternative<QString>(*a) ? std::get<QString>(*a) : QString();
}

QStringList ScriptedPrompts::open_files(QWidget*, const QString& title, const QString& filters)
{
    record("open_files", title, filters);
    const auto a = next();
    if (a && std::holds_alternative<QStringList>(*a))
        return std::get<QStringList>(*a);
    // A single path becomes a list of one. An empty text gives an empty list, as a cancelled
    // dialog does, rather than a list holding one empty path.
    if (a && std::holds_alternative<QString>(*a) && !std::get<QString>(*a).isEmpty())
        return {std::get<QString>(*a)};
    return {};
}

QString ScriptedPrompts::save_file(QWidget*, const QString& title, const QString& default_name,
                                   const QString& default_suffix, const QString& filters)
{
    record("save_file", title, default_name + u' ' + default_suffix + u' ' + filters);
    // Kept by itself because the recorded text joins name, suffix and filters with spaces and
    // cannot be split back reliably.
    last_default_name = default_name;
    const auto a = next();
    return a && std::holds_alternative<QString>(*a) ? std::get<QString>(*a) : QString();
}

QString ScriptedPrompts::choose_folder(QWidget*, const QString& title)
{
    record("folder", title, {});
    const auto a = next();
    return a && std::holds_alternative<QString>(*a) ? std::get<QString>(*a) : QString();
}

std::optional<QColor> ScriptedPrompts::choose_color(QWidget*, const QString& title, const QColor&)
{
    record("color", title, {});
    const auto a = next();
    if (a && std::holds_alternative<QColor>(*a))
        return std::get<QColor>(*a);
    return std::nullopt;
}

Prompts::OutputFolder ScriptedPrompts::ask_output_folder(QWidget*)
{
    record("output_folder", {}, {});
    const auto a = next();
    if (a && std::holds_alternative<OutputFolder>(*a))
        return std::get<OutputFolder>(*a);
    return OutputFolder::Closed;
}

std::optional<QString> ScriptedPrompts::ask_text(QWidget*, const QString& title, const QString& label,
                                                 const QString& initial)
{
    record("text", title, label + u'\n' + initial);
    const auto a = next();
    // A queued empty text counts as an entered empty text; it does not cancel.
    if (a && std::holds_alternative<QString>(*a))
        return std::get<QString>(*a);
    return std::nullopt;
}

PromptsScope::PromptsScope() : m_p(std::make_shared<ScriptedPrompts>())
{
    set_prompts(m_p);
}

PromptsScope::~PromptsScope()
{
    // The scope drops only its own share of the prompts here.
    set_prompts(nullptr);
}

} // namespace ludrano::test

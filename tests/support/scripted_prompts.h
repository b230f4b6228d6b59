#pragma once
// Prompts for tests: records every box and dialog, and answers from a queue.

#include "gui/prompts.h"

#include <QStringList>

#include <deque>
#include <variant>

namespace ludrano::test {

class ScriptedPrompts : public Prompts {
public:
    struct Call {
        QString kind;  // info, warning, error, yes_no, yes_no_default_no, yes_no_cancel, yes_no_cancel_default_no, open_file, open_files, save_file, folder, color,
                       // output_folder, text
        QString title;
        QString text;
    };
    // An answer: bool (yes/no), std::nullopt-like Cancel, a path text, several paths (a single
    // path text answers a multi-file open too), a colour or an output-folder choice.
    struct Cancel {};
    using Answer = std::variant<bool, Cancel, QString, QStringList, QColor, OutputFolder>;

    void queue(Answer a) { m_answers.push_back(std::move(a)); }
    void queue(const char* path) { queue(Answer(QString::fromUtf8(path))); }
    const std::vector<Call>& calls() const { return m_calls; }
    QStringList kinds() const;
    // Calls that found no queued answer (each got the "cancel" answer).
    int unanswered() const { return m_unanswered; }
    void clear() { m_calls.clear(); m_answers.clear(); m_unanswered = 0; }

    void info(QWidget*, const QString& title, const QString& text) override { record("info", title, text); }
    void warning(QWidget*, const QString& title, const QString& text) override { record("warning", title, text); }
    void error(QWidget*, const QString& title, const QString& text) override { record("error", title, text); }
    bool ask_yes_no(QWidget*, const QString& title, const QString& text) override;
    // Recorded as "yes_no_default_no"; answered like ask_yes_no.
    bool ask_yes_no_default_no(QWidget*, const QString& title, const QString& text) override;
    std::optional<bool> ask_yes_no_cancel(QWidget*, const QString& title, const QString& text) override;
    // Recorded as "yes_no_cancel_default_no"; answered like ask_yes_no_cancel.
    std::optional<bool> ask_yes_no_cancel_default_no(QWidget*, const QString& title, const QString& text) override;
    QString open_file(QWidget*, const QString& title, const QString& filters) override;
    QStringList open_files(QWidget*, const QString& title, const QString& filters) override;
    QString save_file(QWidget*, const QString& title, const QString& default_name, const QString& default_suffix,
                      const QString& filters) override;
    QString choose_folder(QWidget*, const QString& title) override;
    std::optional<QColor> choose_color(QWidget*, const QString& title, const QColor& initial) override;
    OutputFolder ask_output_folder(QWidget*) override;
    // Answered by a queued text; Cancel or nothing queued cancels.
    std::optional<QString> ask_text(QWidget*, const QString& title, const QString& label,
                                    const QString& initial) override;

    // The default name offered by the last save dialog.
    QString last_default_name;

private:
    void record(const char* kind, const QString& title, const QString& text);
    std::optional<Answer> next();

    std::vector<Call> m_calls;
    std::deque<Answer> m_answers;
    int m_unanswered = 0;
};

// Installs scripted prompts for the life of the object.
class PromptsScope {
public:
    PromptsScope();
    ~PromptsScope();
    // Puts these prompts back, after a step run with the interactive ones.
    void installa() { set_prompts(m_p); }
    ScriptedPrompts& operator*() { return *m_p; }
    ScriptedPrompts* operator->() { return m_p.get(); }

private:
    std::shared_ptr<ScriptedPrompts> m_p;
};

} // namespace ludrano::test

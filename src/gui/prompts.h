#pragma once
// Every message box, question and file/folder/colour dialog of the program goes through
// this interface, so that tests can answer them.

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace ludrano {

class Prompts {
public:
    virtual ~Prompts() = default;

    virtual void info(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes/no question: true for yes.
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes/no question whose safe answer is No: Enter and Escape both answer No.
    virtual bool ask_yes_no_default_no(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes/no/cancel question: true for yes, false for no, nothing for cancel, Escape or closed.
    virtual std::optional<bool> ask_yes_no_cancel(QWidget* parent, const QString& title, const QString& text) = 0;
    // The same, when Yes loses something: Enter answers No, Escape still cancels.
    virtual std::optional<bool> ask_yes_no_cancel_default_no(QWidget* parent, const QString& title,
                                                             const QString& text) = 0;

    // File dialogs: the chosen path, or empty text when cancelled. Filters as in QFileDialog.
    virtual QString open_file(QWidget* parent, const QString& title, const QString& filters) = 0;
    // Several files at once: the chosen paths in the dialog's order, empty when cancelled.
    virtual QStringList open_files(QWidget* parent, const QString& title, const QString& filters) = 0;
    virtual QString save_file(QWidget* parent, const QString& title, const QString& default_name,
                              const QString& default_suffix, const QString& filters) = 0;
    virtual QString choose_folder(QWidget* parent, const QString& title) = 0;
    virtual std::optional<QColor> choose_color(QWidget* parent, const QString& title, const QColor& initial) = 0;
    // One line of text, prefilled: the text on OK (possibly empty), nothing on Cancel.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& initial) = 0;

    // The output-folder question: where an output file goes.
    enum class OutputFolder { Create, Choose, StandardDialog, Closed };
    virtual OutputFolder ask_output_folder(QWidget* parent) = 0;
};

// The prompts in use (the interactive ones unless a test installed others).
Prompts& prompts();
// Installs prompts; an empty pointer restores the interactive ones.
void set_prompts(std::shared_ptr<Prompts> p);

} // namespace ludrano

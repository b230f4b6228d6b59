/*
 * Shows the program's messages, questions and file, colour and text dialogs with Qt widgets, and
 * holds the one implementation in use. Callers go through prompts(), which creates the interactive
 * object on demand, while set_prompts() swaps the shared pointer kept by current(). Messages and
 * questions end in box(), and the three-way ones turn its button code into an optional. These
 * dialogs run a nested event loop, so the state a caller read before asking may have changed when
 * the answer arrives.
 */
#include "gui/prompts.h"

#include "config.h"
#include "gui/stile.h"
#include "gui/tema.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ludrano {

namespace {

class DialogPrompts final : public Prompts {
public:
    void info(QWidget* parent, const QString& title, const QString& text) override
    {
        box(QMessageBox::Information, parent, title, text, QMessageBox::Ok);
    }
    void warning(QWidget* parent, const QString& title, const QString& text) override
    {
        box(QMessageBox::Warning, parent, title, text, QMessageBox::Ok);
    }
    void error(QWidget* parent, const QString& title, const QString& text) override
    {
        box(QMessageBox::Critical, parent, title, text, QMessageBox::Ok);
    }
    // Any result other than Yes counts as no, so closing the box never confirms.
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override
    {
        return box(QMessageBox::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    }
    bool ask_yes_no_default_no(QWidget* parent, const QString& title, const QString& text) override
    {
        return box(QMessageBox::Warning, parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                   QMessageBox::No)
               == QMessageBox::Yes;
    }
    // Enter is left to Qt's own choice of button, while Escape is tied to Cancel and so comes back
    // as nothing.
    std::optional<bool> ask_yes_no_cancel(QWidget* parent, const QString& title, const QString& text) override
    {
        return tre_risposte(box(QMessageBox::Question, parent, title, text,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton,
                                QMessageBox::Cancel));
    }
    std::optional<bool> ask_yes_no_cancel_default_no(QWidget* parent, const QString& title, const QString& text) override
    {
        return tre_risposte(box(QMessageBox::Warning, parent, title, text,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No,
                                QMessageBox::Cancel));
    }
    QString open_file(QWidget* parent, const QString& title, const QString& filters) override
    {
        return QFileDialog::getOpenFileName(parent, title, QString(), filters);
    }
    QStringList open_files(QWidget* parent, const QString& title, const QString& filters) override
    {
        return QFileDialog::getOpenFileNames(parent, title, QString(), filters);
    }
    // The dialog is built by hand because Qt's static save function has no parameter for a default
    // suffix, which is added when the typed name has no extension.
    QString save_file(QWidget* parent, const QString& title, const QString& default_name,
                      const QString& default_suffix, const QString& filters) override
    {
        QFileDialog d(parent, title, QString(), filters);
        d.setAcceptMode(QFileDialog::AcceptSave);
        // The suffix may be given with or without its dot: ".adi" and "adi" both become "adi".
        // Only one leading dot is removed.
        d.setDefaultSuffix(default_suffix.startsWith(u'.') ? default_suffix.mid(1) : default_suffix);
        d.selectFile(default_name);
        // The second test keeps constFirst() from being called on an empty list.
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        return d.selectedFiles().constFirst();
    }
    QString choose_folder(QWidget* parent, const QString& title) override
    {
        return QFileDialog::getExistingDirectory(parent, title);
    }
    std::optional<QColor> choose_color(QWidget* parent, const QString& title, const QColor& initial) override
    {
        const QColor c = QColorDialog::getColor(initial, parent, title);
        // Qt reports a cancelled choice as an invalid colour, which becomes nothing here.
        if (!c.isValid())
            return std::nullopt;
        return c;
    }
    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& initial) override
    {
        bool ok = false;
        const QString t = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
        // The flag, not the text, tells Cancel from OK: an empty line confirmed with OK is
        // returned as empty text.
        if (!ok)
            return std::nullopt;
        return t;
    }
    OutputFolder ask_output_folder(QWidget* parent) override;

private:
    // Every code but Yes and No, Cancel included, gives nothing, so callers must test for a value
    // before reading the answer.
    static std::optional<bool> tre_risposte(int r)
    {
        if (r == QMessageBox::Yes)
            return true;
        if (r == QMessageBox::No)
            return false;
        return std::nullopt;
    }
    // `predefinito` answers Enter, `esc` Escape. A question with a Cancel keeps Escape on it:
    // Escape never goes on to what No opens.
    static int box(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton predefinito = QMessageBox::NoButton,
                   QMessageBox::StandardButton esc = QMessageBox::NoButton)
    {
        QMessageBox m(icon, title, text, buttons, parent);
        // Texts can carry file names or error messages; as plain text, characters such as < and &
        // appear as they are instead of being read as markup.
        m.setTextFormat(Qt::PlainText);
        // NoButton means that the caller has no preference, and Qt then picks the button itself.
        if (predefinito != QMessageBox::NoButton)
            m.setDefaultButton(predefinito);
        if (esc != QMessageBox::NoButton)
            m.setEscapeButton(esc);
        // Returns the code of the standard button pressed, which the callers compare with Yes and
        // No.
        return m.exec();
    }
};

Prompts::OutputFolder DialogPrompts::ask_output_folder(QWidget* parent)
{
    QDialog d(parent);
    d.setWindowTitle(T("cartella_crea"));
    d.setFixedSize(420, 185);
    d.setModal(true);
    auto* lay = new QVBoxLayout(&d);
    auto* q = new QLabel(T("cartella_dedicata"), &d);
    q->setWordWrap(true);
    q->setMaximumWidth(380);
    QFont f = q->font();
    f.setBold(true);
    f.setPointSize(12);
    q->setFont(f);
    lay->addWidget(q);
    // Only the buttons change this value, so Escape or the title bar leaves it at Closed.
    OutputFolder answer = OutputFolder::Closed;
    auto add = [&](const char* key, const char* colour, OutputFolder value) {
        auto* b = new QPushButton(T(key), &d);
        b->setFixedHeight(30);
        // A font sized in pixels reports a point size of -1; the lower bound turns that into 1.
        b->setStyleSheet(foglio_pulsante(tema_scuro(), uguale(colour), uguale(colour), kBianco,
                                         std::max(1, QApplication::font().pointSize())));
        // The dialog and the answer are captured by reference, which holds because both outlive
        // exec() below. The value is copied, as the parameter it comes from is gone once add
        // returns.
        QObject::connect(b, &QPushButton::clicked, &d, [&d, &answer, value] {
            answer = value;
            d.accept();
        });
        lay->addWidget(b);
    };
    // The order of these calls is the order of the buttons from top to bottom.
    add("cartella_crea", "#2B6CB0", OutputFolder::Create);
    add("cartella_scegli", "#276749", OutputFolder::Choose);
    add("cartella_no", "#718096", OutputFolder::StandardDialog);
    d.exec();
    return answer;
}

// A static inside a function is created at first use, so it does not depend on the order in which
// other globals are set up. It is returned by reference so that both functions below can assign
// it.
std::shared_ptr<Prompts>& current()
{
    static std::shared_ptr<Prompts> p;
    return p;
}

} // namespace

// The pointer is tested at each call, so after set_prompts() with an empty one the next call
// creates the interactive object again. Callers should not keep the reference, as replacing the
// prompts can destroy what it refers to.
Prompts& prompts()
{
    if (!current())
        current() = std::make_shared<DialogPrompts>();
    return *current();
}

void set_prompts(std::shared_ptr<Prompts> p)
{
    current() = std::move(p);
}

} // namespace ludrano

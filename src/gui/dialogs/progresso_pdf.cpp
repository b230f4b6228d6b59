/*
 * Shows the step text, bar and percentage of a PDF build, and turns attempts to dismiss the window
 * into a request to stop. The build drives it through aggiorna() and ends it with chiudi(). Esc,
 * the close button and the Cancel button lead to annulla(), which runs the given callback at most
 * once and leaves the window open.
 */
#include "gui/dialogs/progresso_pdf.h"
#include "gui/stile.h"

#include "config.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ludrano {

ProgressoPdfDialog::ProgressoPdfDialog(QWidget* parent, const QString& titolo, std::function<void()> ferma)
    : QDialog(parent), m_annulla(std::move(ferma))
{
    setObjectName(QStringLiteral("progresso_pdf"));
    setWindowTitle(titolo);
    setModal(true);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* lay = new QVBoxLayout(this);

    _progress_lbl = new QLabel(T("pdf_generazione"), this);
    _progress_lbl->setObjectName(QStringLiteral("progress_lbl"));
    _progress_lbl->setAlignment(Qt::AlignCenter);
    lay->addWidget(_progress_lbl);

    _progress_bar = new QProgressBar(this);
    _progress_bar->setObjectName(QStringLiteral("progress_bar"));
    _progress_bar->setRange(0, kScala);
    _progress_bar->setValue(0);
    _progress_bar->setTextVisible(false);
    _progress_bar->setFixedSize(360, 18);
    lay->addWidget(_progress_bar, 0, Qt::AlignHCenter);

    _progress_pct = new QLabel(QStringLiteral("0%"), this);
    _progress_pct->setObjectName(QStringLiteral("progress_pct"));
    _progress_pct->setAlignment(Qt::AlignCenter);
    _progress_pct->setStyleSheet(QStringLiteral("color:%1;").arg(colore_secondario()));
    lay->addWidget(_progress_pct);

    if (m_annulla) {
        btn_annulla = new QPushButton(T("pref_annulla"), this);
        btn_annulla->setObjectName(QStringLiteral("annulla"));
        btn_annulla->setAutoDefault(false);
        connect(btn_annulla, &QPushButton::clicked, this, [this] { annulla(); });
        lay->addWidget(btn_annulla, 0, Qt::AlignHCenter);
    }
    // The height grows by the Cancel button and one layout gap. Without m_annulla the button is
    // null, so only that branch reads it.
    setFixedSize(420, m_annulla ? 130 + btn_annulla->sizeHint().height() + lay->spacing() : 130);
}

void ProgressoPdfDialog::annulla()
{
    if (!m_annulla || m_annullato)
        return;
    // Set before the callback runs: a second Cancel then returns above, and aggiorna() no longer
    // replaces the cancelling text.
    m_annullato = true;
    btn_annulla->setEnabled(false);
    _progress_lbl->setText(T("pdf_annullamento"));
    m_annulla();
}

void ProgressoPdfDialog::aggiorna(double valore, const QString& testo)
{
    m_valore = valore >= 0.0 ? std::min(valore, 1.0) : 0.0; // NaN reads as 0
    // The bar rounds to the nearest thousandth while the percentage rounds down: 0.2996 puts the
    // bar at 300 and shows 29%.
    _progress_bar->setValue(int(std::lround(m_valore * kScala)));
    if (!m_annullato)
        _progress_lbl->setText(testo);
    // The small epsilon keeps 0.29 at 29% rather than the 28.999... the double holds.
    _progress_pct->setText(QStringLiteral("%1%").arg(int(std::floor(m_valore * 100.0 + 1e-9))));
    // update() would wait for the event loop, which a build running on this thread holds up.
    repaint();
}

void ProgressoPdfDialog::chiudi()
{
    // done() closes without a close event reaching closeEvent(), and without reject().
    QDialog::done(QDialog::Accepted);
}

void ProgressoPdfDialog::closeEvent(QCloseEvent* e)
{
    e->ignore();
    annulla();
}

} // namespace ludrano

#include "gui/lavoro_rete.h"

#include "config.h"
#include "gui/stile.h"
#include "gui/tasti_finestra.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include <utility>

namespace ludrano {

LavoroRete::LavoroRete(AllaFine alla_fine)
    : m_alla_fine(alla_fine), m_ricevente(std::make_unique<QObject>()), m_ponte(std::make_shared<Ponte>())
{
    m_ponte->ricevente = m_ricevente.get();
}

LavoroRete::~LavoroRete()
{
    ferma();
}

void LavoroRete::ferma()
{
    if (!m_thread.joinable())
        return;
    if (m_in_corso && m_annulla)
        m_annulla();
    if (m_alla_fine == AllaFine::Lascia) {
        // From here on the worker frees its result itself.
        const std::lock_guard l(m_ponte->m);
        m_ponte->ricevente = nullptr;
        m_thread.detach();
    } else {
        m_thread.join();
    }
    // A delivery already queued is dropped with the receiver, on this thread; what it holds
    // goes to the pool first.
    if (m_consegna && *m_consegna)
        QThreadPool::globalInstance()->start([f = std::exchange(*m_consegna, {})]() mutable { f = {}; });
}

bool LavoroRete::avvia_grezzo(std::function<std::function<void()>()> lavoro, std::function<void()> annulla)
{
    if (m_in_corso)
        return false;
    // The worker of the last run has handed its result over and is ending, if it has not ended.
    if (m_thread.joinable())
        m_thread.join();
    m_in_corso = true;
    m_annullato = false;
    m_annulla = std::move(annulla);
    auto consegna = std::make_shared<std::function<void()>>();
    m_consegna = consegna;
    m_thread = std::thread([this, ponte = m_ponte, consegna, lavoro = std::move(lavoro)]() mutable {
        std::function<void()> fatto = lavoro();
        // What the work captured (a copy of a report, say) goes here, before the delivery:
        // the UI thread that takes it joins this worker and must not wait for the freeing.
        lavoro = nullptr;
        std::unique_lock l(ponte->m);
        if (!ponte->ricevente) {
            // The job went first and left this worker: nobody takes the result.
            l.unlock();
            fatto = {};
            return;
        }
        *consegna = std::move(fatto);
        // Dropped with the receiver when the job is destroyed first.
        QMetaObject::invokeMethod(
            ponte->ricevente,
            [this, consegna] {
                if (m_thread.joinable())
                    m_thread.join();
                m_in_corso = false;
                m_consegna.reset();
                const std::function<void()> f = std::exchange(*consegna, {});
                f();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void LavoroRete::annulla()
{
    if (!m_in_corso)
        return;
    m_annullato = true;
    if (m_annulla)
        m_annulla();
}

AttesaRete::AttesaRete(QWidget* parent, const QString& nome, const QString& titolo, const QString& testo)
    : QDialog(parent)
{
    setObjectName(nome);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(titolo);
    setFixedSize(420, 150);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(20, 16, 20, 16);
    lbl_testo = etichetta_testo(testo, 11, nullptr, true);
    lbl_testo->setObjectName(QStringLiteral("lbl_testo"));
    lbl_testo->setWordWrap(true);
    l->addWidget(lbl_testo);
    barra = new QProgressBar(this);
    barra->setObjectName(QStringLiteral("barra"));
    barra->setTextVisible(false);
    barra->setFixedSize(380, 14);
    barra->setRange(0, 0);
    l->addWidget(barra);
    l->addStretch(1);
    btn_annulla = new QPushButton(T("cm_annulla"), this);
    btn_annulla->setObjectName(QStringLiteral("btn_annulla"));
    btn_annulla->setFixedSize(100, 30);
    btn_annulla->setStyleSheet(foglio_pulsante(false, uguale("#718096"), uguale("#4A5568"), uguale("#FFFFFF"), 10));
    connect(btn_annulla, &QPushButton::clicked, this, &QDialog::close);
    l->addWidget(btn_annulla, 0, Qt::AlignRight);
    solo_principale_predefinito(this);
}

AttesaRete* AttesaRete::aperta(QWidget* parent, const QString& nome)
{
    for (AttesaRete* a : parent->findChildren<AttesaRete*>(nome, Qt::FindDirectChildrenOnly)) {
        if (!a->isVisible())
            continue; // closed, waiting for its deletion
        a->show();
        a->raise();
        a->activateWindow();
        return a;
    }
    return nullptr;
}

void AttesaRete::closeEvent(QCloseEvent* e)
{
    lavoro.annulla();
    QDialog::closeEvent(e);
}

void AttesaRete::done(int r)
{
    // Escape too: the window never hides while its request goes on.
    lavoro.annulla();
    QDialog::done(r);
}

} // namespace ludrano

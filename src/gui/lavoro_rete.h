#pragma once
// A service request run as a job: the blocking client call goes to a worker thread of its own,
// its result comes back to the UI thread as a queued call, and Cancel reaches the request in
// flight through the client's own cancel. The window that owns the job stays live meanwhile
// (painting, timers, clicks), and a job that is destroyed delivers nothing.
//
// The job holds what its functions capture until its worker has ended (the work's own, until
// the work returns): a client shared with the window (std::shared_ptr) outlives the job
// whatever the order of destruction. A result
// the job drops (destroyed before delivering it) is freed on a pool thread: it may be a copy
// of the whole log.

#include <QDialog>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ludrano {

class LavoroRete {
public:
    // What the end of the job does with a worker still running: waits for it, or (for work
    // that grows with a reply and captures nothing the job's owner frees) leaves it to end on
    // its own once cancelled, freeing what it made there.
    enum class AllaFine { Attende, Lascia };
    explicit LavoroRete(AllaFine alla_fine = AllaFine::Attende);
    // Cancels the call under way and waits for its worker, or leaves it (see AllaFine); its
    // result is dropped.
    ~LavoroRete();
    LavoroRete(const LavoroRete&) = delete;
    LavoroRete& operator=(const LavoroRete&) = delete;

    // Runs `lavoro` on the worker and hands its result to `fine` on the UI thread. `annulla`
    // must make the call under way return soon, from any thread (the client's annulla()).
    // `lavoro` must not throw. One run at a time: a run asked for while one is under way is
    // refused (false).
    template <typename R>
    bool avvia(std::function<R()> lavoro, std::function<void(R)> fine, std::function<void()> annulla)
    {
        return avvia_grezzo(
            [lavoro = std::move(lavoro), fine = std::move(fine)]() -> std::function<void()> {
                auto esito = std::make_shared<R>(lavoro());
                return [fine, esito] { fine(std::move(*esito)); };
            },
            std::move(annulla));
    }

    // Asks the call under way to stop; its result still arrives, as the client's failure.
    void annulla();
    bool in_corso() const { return m_in_corso; }
    // Cancel was asked for during the current (or the last) run.
    bool annullato() const { return m_annullato; }

private:
    bool avvia_grezzo(std::function<std::function<void()>()> lavoro, std::function<void()> annulla);
    void ferma();

    // The UI-thread end of the queued delivery, and the lock a worker takes to deliver: the
    // job clears it when it goes before a worker it leaves.
    struct Ponte {
        std::mutex m;
        QObject* ricevente = nullptr;
    };
    const AllaFine m_alla_fine;
    std::unique_ptr<QObject> m_ricevente;
    std::shared_ptr<Ponte> m_ponte;
    // The delivery the worker made, held here as well until it is delivered or dropped.
    std::shared_ptr<std::function<void()>> m_consegna;
    std::thread m_thread;
    std::function<void()> m_annulla;
    bool m_in_corso = false;
    bool m_annullato = false;
};

// The small window of a look-up that has no window of its own yet: a line saying what is
// asked, a moving bar and Cancel. It owns the job; closing it, or Cancel, stops the request.
class AttesaRete : public QDialog {
    Q_OBJECT

public:
    AttesaRete(QWidget* parent, const QString& nome, const QString& titolo, const QString& testo);

    LavoroRete lavoro;
    QLabel* lbl_testo = nullptr;
    QProgressBar* barra = nullptr;
    QPushButton* btn_annulla = nullptr;

    // The open look-up window of that name among the parent's children, raised; null when none.
    static AttesaRete* aperta(QWidget* parent, const QString& nome);

    void done(int r) override;

protected:
    void closeEvent(QCloseEvent* e) override;
};

} // namespace ludrano

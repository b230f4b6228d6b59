#include "radio/omnirig.h"

namespace ludrano {

namespace {

// OmniRig's mode bits in decoding order, with the mode text each one gives.
struct BitModo {
    std::uint32_t bit;
    const char* modo;
};
constexpr BitModo kModi[] = {
    {0x08000000u, "USB-D"}, {0x10000000u, "RTTY"}, {0x00800000u, "CW"}, {0x01000000u, "CW"},
    {0x02000000u, "USB"},   {0x04000000u, "LSB"},  {0x20000000u, "AM"}, {0x40000000u, "FM"},
};

std::optional<QString> decodifica_modo(std::optional<QVariant> v)
{
    bool ok = false;
    const qlonglong word = v ? v->toLongLong(&ok) : 0;
    if (!ok || word == 0)
        return std::nullopt;
    for (const BitModo& m : kModi)
        if (static_cast<std::uint32_t>(word) & m.bit)
            return QString::fromLatin1(m.modo);
    return std::nullopt;
}

} // namespace

OmniRigControl::OmniRigControl(std::shared_ptr<platform::AutomationHost> host) : m_host(std::move(host)) {}

bool OmniRigControl::disponibile()
{
    return m_host && m_host->automazione_disponibile();
}

bool OmniRigControl::connetti(bool avvia_se_serve)
{
    if (!disponibile())
        return false;
    if (avvia_se_serve && avvio_auto)
        _avvia_omnirig_exe();
    _omni = m_host->crea(QStringLiteral("OmniRig.OmniRigX"));
    _rig = _omni ? _omni->oggetto(rig_num == 1 ? QStringLiteral("Rig1") : QStringLiteral("Rig2")) : nullptr;
    _ok = _rig != nullptr;
    return _ok;
}

bool OmniRigControl::_assicura()
{
    return (_ok && _rig) || connetti(true);
}

std::optional<Hz> OmniRigControl::leggi_hz(const char* proprieta)
{
    if (!_rig)
        return std::nullopt;
    const auto v = _rig->proprieta(QString::fromLatin1(proprieta));
    bool ok = false;
    const qlonglong hz = v ? v->toLongLong(&ok) : 0;
    if (!ok || hz <= 0)
        return std::nullopt;
    return hz;
}

std::optional<Hz> OmniRigControl::get_freq()
{
    if (!_assicura())
        return std::nullopt;
    for (const char* p : {"Freq", "FreqA", "FreqB"})
        if (auto hz = leggi_hz(p))
            return hz;
    return std::nullopt;
}

std::pair<std::optional<Hz>, std::optional<Hz>> OmniRigControl::get_freq_ab()
{
    if (!_assicura())
        return {};
    return {leggi_hz("FreqA"), leggi_hz("FreqB")};
}

std::optional<QString> OmniRigControl::get_modo()
{
    if (!_assicura())
        return std::nullopt;
    return decodifica_modo(_rig->proprieta(QStringLiteral("Mode")));
}

std::pair<std::optional<QString>, std::optional<QString>> OmniRigControl::get_modo_ab()
{
    if (!_assicura())
        return {};
    return {decodifica_modo(_rig->proprieta(QStringLiteral("Mode"))),
            decodifica_modo(_rig->proprieta(QStringLiteral("ModeB")))};
}

bool OmniRigControl::set_freq(Hz hz)
{
    return hz > 0 && _assicura() && _rig->imposta(QStringLiteral("Freq"), QVariant::fromValue<qlonglong>(hz));
}

bool OmniRigControl::set_modo(const QString&, bool)
{
    return false;
}

bool OmniRigControl::qsy(Hz hz, const std::optional<QString>&, bool, bool)
{
    return set_freq(hz);
}

std::optional<bool> OmniRigControl::is_split()
{
    return std::nullopt;
}

std::optional<bool> OmniRigControl::toggle_split()
{
    return std::nullopt;
}

bool OmniRigControl::vfo_swap()
{
    return false;
}

std::optional<QString> OmniRigControl::nome_radio()
{
    if (!_assicura())
        return std::nullopt;
    const auto v = _rig->proprieta(QStringLiteral("RigType"));
    if (!v || v->toString().trimmed().isEmpty())
        return std::nullopt;
    return v->toString().trimmed();
}

bool OmniRigControl::_avvia_omnirig_exe()
{
    return false; // the program search and start need the Windows host
}

bool OmniRigControl::chiudi_omnirig(bool forza)
{
    if (!disponibile() || !(forza || _avviato_da_noi))
        return false;
    _rig.reset();
    _omni.reset();
    _ok = false;
    if (!m_host->termina(QStringLiteral("OmniRig.exe"), 5000))
        return false;
    _avviato_da_noi = false;
    return true;
}

QString OmniRigControl::diagnostica()
{
    if (!_assicura())
        return QStringLiteral("OmniRig non connesso (connetti() ha fallito).");
    QString out;
    for (const char* p : {"Status", "StatusStr", "Freq", "FreqA", "FreqB", "Mode", "Vfo", "Rit", "Xit", "Split"}) {
        QString err;
        const auto v = _rig->proprieta(QString::fromLatin1(p), &err);
        out += QString::fromLatin1(p) + QStringLiteral(" = ")
               + (v ? v->toString() : QStringLiteral("<errore: ") + err + u'>') + u'\n';
    }
    return out;
}

} // namespace ludrano

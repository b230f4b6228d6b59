#pragma once
// Filling an Add-QSO dialog from outside: from a rig reading (radio box, live display) and
// from a DX cluster spot. The fields are set directly, so none of the dialog's own
// reactions (country, band frequency, report defaults) runs.

namespace ludrano {

class AggiungiQsoDialog;
struct LetturaRadio;
struct Spot;

// Frequency, band and mode of the reading, then the focus to the callsign entry; a reading
// without a frequency leaves the dialog alone.
void riempi_da_lettura(AggiungiQsoDialog* d, const LetturaRadio& l);

// Callsign, frequency, band and mode of the spot, each only when the spot has it.
void _precompila(AggiungiQsoDialog* d, const Spot& s);

} // namespace ludrano

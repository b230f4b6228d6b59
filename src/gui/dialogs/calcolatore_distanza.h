#pragma once
// The distance and bearing calculator: great-circle distance and initial bearing from the
// station's locator to another one, in large type and as a needle on a compass.

#include <QDialog>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace ludrano {

// The 200 x 200 compass: ring, N/E/S/W ticks and letters, a needle when a bearing is set.
class Bussola : public QWidget {
    Q_OBJECT

public:
    Bussola(QWidget* parent, std::function<QString()> sfondo);
    void imposta(std::optional<double> bearing);
    std::optional<double> bearing() const { return m_bearing; }

    // The point at radius r along a bearing (degrees clockwise from north), y growing downwards.
    static QPointF punto(double bearing, double r);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::function<QString()> m_sfondo;
    std::optional<double> m_bearing;
};

class CalcolatoreDistanzaDialog : public QDialog {
    Q_OBJECT

public:
    // `mio`: the own locator to start from (may be empty); `altro`: the other locator's prefill.
    // When both are given the calculation runs at once. `sfondo` gives the compass background.
    CalcolatoreDistanzaDialog(QWidget* parent, const QString& mio, const std::optional<QString>& altro,
                              std::function<QString()> sfondo);

    void calcola();
    void swap();
    void draw_compass(std::optional<double> bearing = std::nullopt);

    // "6.099 km": whole kilometres (halves to even), a full stop between groups of three digits.
    static QString testo_km(double km);
    // "294.0°  (WNW)".
    static QString testo_bearing(double gradi);

    QLineEdit* entry_mio = nullptr;
    QLineEdit* entry_altro = nullptr;
    QLabel* lbl_distanza = nullptr;
    QLabel* lbl_bearing = nullptr;
    QLabel* lbl_errore = nullptr;
    Bussola* bussola = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace ludrano

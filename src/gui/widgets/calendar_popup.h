#pragma once
// A month calendar under a date entry: choosing a day writes it as dd/mm/yyyy into the
// entry. QCalendarWidget is laid out differently, and a Qt::Popup would close on a click
// outside it, while this one holds the grab until a day or "close" is chosen.

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

class QFrame;
class QLineEdit;

namespace ludrano {

// The calendar weeks that hold a day of the month, Monday first; cells outside the
// month are 0.
std::vector<std::array<int, 7>> settimane_del_mese(int anno, int mese);

class CalendarPopup : public QWidget {
    Q_OBJECT

public:
    // Opens at once on the month of initial_date (the current month when it is not valid)
    // and deletes itself when it closes.
    CalendarPopup(QWidget* parent, QLineEdit* entry_widget, QDate initial_date = QDate());

    int anno() const { return _year; }
    int mese() const { return _month; }

private:
    void costruisci();
    // Shows the month passo months away (January back goes to December of the year before).
    void cambia_mese(int passo);
    void scegli_giorno(int giorno);

    QPointer<QLineEdit> entry_widget;
    int _year;
    int _month; // 1 to 12
    QFrame* m_cornice = nullptr;
};

} // namespace ludrano

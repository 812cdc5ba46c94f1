#pragma once

#include "controls/sortlistview.h"
#include "protocol/udevicerecords.h"

#include <QLabel>
#include <QList>
#include <QTreeWidgetItem>
#include <array>

// Texts of the survey codes. The WPS survey names only the pre-shared key
// authentications.
QString EncryptionText(int code);
QString AuthenticationText(int code, bool wpsList);
// Row icon: access point, with the second symbol for Flag47, with a padlock
// for any authentication. Signal icon: 4 (weakest) to 8 (full).
int RowIconIndex(const SurveyEntry &entry);
int SignalIconIndex(int signal);

// The white "Searching..." panel shown over a list while a survey runs.
QLabel *NewSearchPanel(QWidget *parent, const QRect &geometry);

// The survey exchange of a list with its "Searching..." panel and Refresh
// button: logs in first when needed; the results fill the list.
struct TSurveyRun
{
    class TSurveyListView *List;
    QLabel *Search;
    QWidget *Refresh;
    bool WpsOnly;

    void Start() const;
    // Handles a protocol message; true when it ended the survey (the list
    // holds the results).
    bool Message(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) const;
};

// One access point in a survey list; the row owns its copy of the entry.
class TSurveyItem : public QTreeWidgetItem
{
public:
    TSurveyItem(const SurveyEntry &entry, bool wpsList);
    SurveyEntry Entry;
    int RowIcon;
    int SignalIcon;
};

// The owner-drawn access point list of the site survey page and the WPS
// survey window: striped background, blue rows for Flag0, the selection in
// light blue, icons and cells cut with an ellipsis. Sorted by signal,
// strongest first, until a header click says otherwise.
class TSurveyListView : public TSortListView
{
    Q_OBJECT
public:
    TSurveyListView(QWidget *parent, bool wpsList);

    static constexpr QRgb StripeYellow = qRgb(255, 255, 225);
    static constexpr QRgb SelectionPen = qRgb(152, 181, 226);
    static constexpr QRgb SelectionBrush = qRgb(229, 236, 248);

    // Appends one row per entry in order, then sorts the whole list.
    void AddEntries(const QList<SurveyEntry> &entries);
    void SortItems();
    TSurveyItem *Row(int index) const;
    TSurveyItem *Selected() const;
    // < 0, 0 or > 0 as a sorts before, with or after b by the sort state.
    int Compare(const TSurveyItem &a, const TSurveyItem &b) const;
    // The height of every row, also of the stripes below the last one.
    int RowHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void FitSecurityColumns();

    bool m_wpsList;
    std::array<int, 7> m_widths{}; // as first laid out
};

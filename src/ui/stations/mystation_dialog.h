#pragma once
// The MyStation edit dialog (151): caption-less, in the dialog colour with white
// static texts.

#include "ports/listenerports.h"
#include "stations/mystation.h"
#include "ui/stations/dialogparts_widget.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace velkari {

class Prompts;
class StationCatalogue;

// The list line of an entry: "title," by artist, in double quotation marks.
QString MyStationListText(const MyStationEntry& entry);

class MyStationEditDialog : public CaptionlessDialog
{
    Q_OBJECT
public:
    static constexpr int kListId = 1045;
    static constexpr int kRemoveId = 1044;

    // "Remove" takes entries out of list at once; list outlives the dialog.
    MyStationEditDialog(MyStationList& list, const QColor& colour, QWidget* parent = nullptr);

    QListWidget* listBox() const { return m_listBox; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void removeSelected();

private:
    MyStationList& m_list;
    QListWidget* m_listBox;
    QPushButton* m_remove;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace velkari

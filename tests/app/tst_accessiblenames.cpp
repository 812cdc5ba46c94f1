// What a screen reader meets in every window and on every page: each control
// that can be used has a name, pictures that only decorate are passed over,
// and the names follow the INI file's captions.

#include "app/uformmain.h"
#include "app/uformprogress.h"
#include "app/uglobalvar.h"
#include "controls/gwimage.h"
#include "controls/utrifacebtn.h"
#include "launcher/uformautorun.h"
#include "pages/uformdiagnosis.h"
#include "pages/uframebase.h"
#include "platform/ushell.h"
#include "wireless/uformwpssurvey.h"
#include "wireless/usurveylist.h"

#include "../guitest.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

namespace {

// Pictures that only decorate (backgrounds and the address box's frame):
// they need no name, and a screen reader must pass over them.
const QStringList Decoration = {QStringLiteral("ImgBG"), QStringLiteral("ImgEnableBG"),
                                QStringLiteral("ImgDisableBG")};

bool Usable(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::ProgressBar:
        return true;
    default:
        return false;
    }
}

bool IsItemView(QAccessible::Role role)
{
    return role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table;
}

// Where a widget sits, for the messages: its object names up to the window.
QString PathOf(const QObject *o)
{
    QStringList names;
    for (; o; o = o->parent()) {
        names.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                                : o->objectName());
        if (o->isWidgetType() && static_cast<const QWidget *>(o)->isWindow())
            break;
    }
    return names.join(QLatin1Char('/'));
}

// Everything a screen reader would find wrong below iface.
void Walk(QAccessibleInterface *iface, QStringList &problems, QHash<QString, QString> &seen)
{
    if (!iface || !iface->isValid())
        return;
    const QAccessible::State state = iface->state();
    QObject *object = iface->object();
    const QString path = object ? PathOf(object) : QStringLiteral("(item)");
    if (object && Decoration.contains(object->objectName())) {
        if (!state.invisible)
            problems << path + QStringLiteral(": a decoration that a screen reader reads");
        return;
    }
    if (state.invisible)
        return;
    const QAccessible::Role role = iface->role();
    const QString name = iface->text(QAccessible::Name).trimmed();
    if ((Usable(role) || role == QAccessible::Graphic) && !state.disabled) {
        if (name.isEmpty()) {
            problems << path + QStringLiteral(": no name (role 0x%1)").arg(int(role), 0, 16);
        } else {
            // Two controls of one kind and name on a page cannot be told apart.
            const QString key = QStringLiteral("%1|%2").arg(int(role)).arg(name);
            if (seen.contains(key) && seen.value(key) != path)
                problems << path + QStringLiteral(": named \"%1\" like %2").arg(name, seen.value(key));
            seen.insert(key, path);
        }
    }
    // A screen reader takes a frame for a window's.
    if (role == QAccessible::Border && object && object->isWidgetType() && !static_cast<QWidget *>(object)->isWindow())
        problems << path + QStringLiteral(": reported as a window's frame");
    if (role == QAccessible::ComboBox && !state.disabled) {
        // On Linux a drop-down list reads its current choice as its name;
        // what it is for comes from the label it is labelled by.
        bool labelled = false;
        for (const auto &[label, relation] : iface->relations(QAccessible::Label))
            labelled = labelled || !label->text(QAccessible::Name).trimmed().isEmpty();
        if (!labelled)
            problems << path + QStringLiteral(": a drop-down list without a label");
    }
    if (auto *edit = qobject_cast<QLineEdit *>(object);
        edit && edit->echoMode() == QLineEdit::Password && !state.passwordEdit)
        problems << path + QStringLiteral(": a password box not reported as one");
    if (IsItemView(role)) {
        // Column titles, and each row readable as text.
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *item = iface->child(i);
            if (!item || (item->role() != QAccessible::ColumnHeader && item->role() != QAccessible::Cell))
                continue;
            if (item->text(QAccessible::Name).trimmed().isEmpty())
                problems << path + QStringLiteral(": %1 %2 reads as nothing")
                                       .arg(item->role() == QAccessible::ColumnHeader ? QStringLiteral("column title")
                                                                                      : QStringLiteral("cell"))
                                       .arg(i);
        }
        return;
    }
    for (int i = 0; i < iface->childCount(); ++i)
        Walk(iface->child(i), problems, seen);
}

QStringList ProblemsIn(QWidget *window)
{
    QStringList problems;
    QHash<QString, QString> seen;
    Walk(QAccessible::queryAccessibleInterface(window), problems, seen);
    return problems;
}

// Every control of the container as if each state of the page were on at
// once: shown and enabled (a control may appear only after a search, or
// on a choice).
void ShowEveryControl(QWidget *container)
{
    for (QWidget *w : container->findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))
            || qobject_cast<TFrameBase *>(w))
            continue;
        w->show();
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w))
            w->setEnabled(true);
    }
}

// Shows page alone in its window, with its controls, and the pages that hold
// it.
void ShowOnly(TFrameBase *page, const QList<TFrameBase *> &all)
{
    for (TFrameBase *p : all)
        p->hide();
    for (QWidget *w = page; w && !w->isWindow(); w = w->parentWidget())
        w->show();
    ShowEveryControl(page);
}

// A survey row of each kind of network, so that row icons are read too.
void AddSurveyRows(QWidget *window)
{
    for (TSurveyListView *list : window->findChildren<TSurveyListView *>()) {
        SurveyEntry open;
        open.Ssid = "Harbour";
        open.Signal = 80;
        open.Channel = 6;
        SurveyEntry secured = open;
        secured.Ssid = "Office";
        secured.Authentication = 3;
        secured.Encryption = 3;
        secured.Flag47 = 1;
        list->addTopLevelItem(new TSurveyItem(open, false));
        list->addTopLevelItem(new TSurveyItem(secured, false));
    }
}

QString Text(QObject *o, QAccessible::Text t = QAccessible::Name)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(t) : QString();
}

// The desktop's shell, noting what it was asked to open.
class TNotingShell : public CShell
{
public:
    QString DefaultApplication(const QString &) override { return QStringLiteral("viewer"); }
    bool Open(const QString &target) override
    {
        Opened << target;
        return true;
    }
    QStringList Opened;
};

} // namespace

class TestAccessibleNames : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    void Configure(const QByteArray &ini)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(LoadProgramIni(m_dir->path(),
                               "[Product]\r\nShortName=QDX-210WA\r\nAppTitle=Wireless Setup Wizard\r\n" + ini));
    }

private slots:
    void init() { Configure({}); }

    void cleanup()
    {
        const QWidgetList left = QApplication::topLevelWidgets();
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("window left behind: ") + PathOf(left.value(0))));
    }

    // Every window with every control shown: nothing usable without a name.
    void everyControlNamed_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("launcher") << "launcher";
        QTest::newRow("wizard pages") << "wizard";
        QTest::newRow("progress window") << "progress";
        QTest::newRow("diagnosis window") << "diagnosis";
        QTest::newRow("WPS survey window") << "wpssurvey";
    }
    void everyControlNamed()
    {
        QFETCH(QString, window);
        QStringList problems;
        if (window == QLatin1String("launcher")) {
            TFormAutorun launcher;
            launcher.show();
            ShowEveryControl(&launcher);
            problems = ProblemsIn(&launcher);
            launcher.hide();
        } else if (window == QLatin1String("wizard")) {
            TFormMain main;
            QCoreApplication::removePostedEvents(&main);
            main.show();
            AddSurveyRows(&main);
            const QList<TFrameBase *> pages = main.findChildren<TFrameBase *>();
            QVERIFY(pages.size() > 15);
            for (TFrameBase *page : pages) {
                ShowOnly(page, pages);
                for (const QString &p : ProblemsIn(&main))
                    problems << QString::fromLatin1(page->metaObject()->className()) + QStringLiteral(": ") + p;
            }
            main.hide();
        } else if (window == QLatin1String("progress")) {
            TFormProgress progress;
            progress.show();
            problems = ProblemsIn(&progress);
            progress.hide();
        } else if (window == QLatin1String("diagnosis")) {
            TFormDiagnosis diagnosis(TDiagReport{});
            diagnosis.show();
            problems = ProblemsIn(&diagnosis);
            diagnosis.hide();
        } else {
            TFormWPSSurvey survey;
            survey.show();
            AddSurveyRows(&survey);
            problems = ProblemsIn(&survey);
            survey.hide();
        }
        problems.removeDuplicates();
        // One line each: QtTest cuts a long failure message.
        for (const QString &p : std::as_const(problems))
            qWarning("%s", qPrintable(p));
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems, listed above").arg(problems.size())));
    }

    // The launcher's words are painted into its pictures: a caption from the
    // INI file is what a screen reader reads, and on a button it is painted
    // as before; without one the built-in name is read and nothing painted.
    // The same for the other controls named without a caption.
    void namesFollowTheIni_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("built-in") << QByteArray() << "BtnSetupWizard" << "Setup Wizard";
        QTest::newRow("launcher button")
            << QByteArray("[FormAutorun]\r\nBtnSetupWizard=Assistent starten\r\n") << "BtnSetupWizard"
            << "Assistent starten";
        QTest::newRow("guide link") << QByteArray("[FormAutorun]\r\nBtnUG_QIG=Kurzanleitung\r\n") << "BtnUG_QIG"
                                    << "Kurzanleitung";
        QTest::newRow("cabling picture") << QByteArray("[TFrameTutorial]\r\nImgTutorial=Anschluss\r\n")
                                         << "ImgTutorial" << "Anschluss";
        QTest::newRow("device list") << QByteArray("[TFrameDevList]\r\nLvDevList=Gefundene Geräte\r\n")
                                     << "LvDevList" << "Gefundene Geräte";
        QTest::newRow("address box") << QByteArray("[TFrameDevIPCfg]\r\nLbIP=IP-Adresse:\r\n") << "IPEditIP"
                                     << "IP-Adresse";
        QTest::newRow("address field") << QByteArray("[TFrameDevIPCfg]\r\nLbMask=Netzmaske:\r\n")
                                       << "IPEditMask/Edit3" << "Netzmaske, field 3 of 4";
        QTest::newRow("profile box") << QByteArray("[TFrameWlProfSSID]\r\nLbSSID=Netzname:\r\n") << "FrameWlProfile1/EdtSSID"
                                     << "Netzname:";
        QTest::newRow("password box") << QByteArray("[TFramePassword]\r\nLbPassword=Kennwort:\r\n")
                                      << "EdtPassword" << "Kennwort:";
    }
    void namesFollowTheIni()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, control);
        QFETCH(QString, name);
        Configure(ini);
        TFormAutorun launcher;
        TFormMain main;
        QCoreApplication::removePostedEvents(&main);
        // Object names down from the window, the first match at each step.
        const auto find = [&](QWidget *window) {
            QWidget *w = window;
            for (const QString &step : control.split(QLatin1Char('/')))
                w = w ? w->findChild<QWidget *>(step) : nullptr;
            return w;
        };
        QWidget *found = find(&launcher);
        if (!found)
            found = find(&main);
        QVERIFY(found);
        QCOMPARE(Text(found), name);
        if (auto *button = qobject_cast<TTrifaceBtn *>(found))
            QCOMPARE(button->text(), ini.isEmpty() ? QString() : name);
    }

    // The guide links are pictures: pressed through the accessibility
    // interface they do what a click does, and only while they are shown.
    void guideLinkPressedByScreenReader()
    {
        auto owned = std::make_unique<TNotingShell>();
        TNotingShell *shell = owned.get();
        CShell::Install(std::move(owned));
        // The quick guide's folder beside the program.
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("QIG")));
        TFormAutorun launcher;
        launcher.show();
        // Presented as a window, not as a filler.
        QCOMPARE(QAccessible::queryAccessibleInterface(&launcher)->role(), QAccessible::Window);
        QAccessibleInterface *link = QAccessible::queryAccessibleInterface(launcher.BtnUG_QIG);
        QVERIFY(link && link->actionInterface());
        QCOMPARE(link->role(), QAccessible::Button);
        QVERIFY(link->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(shell->Opened.isEmpty()); // folded away
        QAccessible::queryAccessibleInterface(launcher.BtnUG)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(launcher.BtnUG_QIG->isVisible());
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(shell->Opened, QStringList{m_dir->filePath(QStringLiteral("QIG"))});
        launcher.hide();
        CShell::Install(nullptr);
    }

    // What a screen reader reads when a wait or a message comes up: the
    // window's words, not only the program's title.
    void waitAndMessageRead()
    {
        Configure("[FormProgress]\r\nLbWait=Bitte warten...\r\n");
        TFormProgress progress;
        progress.show();
        QCOMPARE(Text(&progress), QStringLiteral("Bitte warten..."));
        QCOMPARE(Text(progress.findChild<QWidget *>(QStringLiteral("ProgressBar1"))), QStringLiteral("Bitte warten..."));
        progress.hide();

        QMessageBox box(QMessageBox::Information, g_Var.MsgTitle, QStringLiteral("Unable to log in to the device."));
        box.show();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(iface);
        const QString read = iface->text(QAccessible::Name) + QLatin1Char('|') + iface->text(QAccessible::Description)
                             + QLatin1Char('|') + iface->text(QAccessible::Value);
        QVERIFY2(read.contains(QStringLiteral("Unable to log in to the device.")), qPrintable(read));
        box.hide();
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"

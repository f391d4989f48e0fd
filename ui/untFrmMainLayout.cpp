// Builds the window's controls at their fixed places.
#include "ui/untFrmMain.h"

#include "BuildSettings.h"
#include "ui/HyperlinkLabel.h"
#include "ui/SpinField.h"
#include "ui/StatusTexts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>

namespace {
// Pixel sizes shared by the controls of each kind. The places below are fixed to match: btnConnect
// runs from 16 to 91 and btnClose starts at 104, so a ButtonWidth above 88 would make the two
// overlap.
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ListHeight = 21;
constexpr int EditHeight = 21;
constexpr int SpinWidth = 41;
constexpr int SpinHeight = 22;
const QColor StatusColour = Qt::blue;

// Returns the widget in its own type, so that a control can be created, placed and assigned in one
// expression. The coordinates are relative to the parent given to the widget's constructor.
template <typename W> W *Place(W *widget, const char *name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Takes no size: the caption fits itself to its text, growing rightwards from its fixed left edge,
// so a longer text may reach the control beside it.
QLabel *Caption(QWidget *parent, const char *name, const QString &text, int left, int top) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QGroupBox *Group(QWidget *parent, const char *name, const QString &title, int left, int top, int width, int height) {
    return Place(new QGroupBox(title, parent), name, left, top, width, height);
}

QPushButton *Button(QWidget *parent, const char *name, const QString &text, int left, int top) {
    return Place(new QPushButton(text, parent), name, left, top, ButtonWidth, ButtonHeight);
}

QComboBox *PickList(QWidget *parent, const char *name, const QStringList &items, int selected, int left, int top) {
    auto *list = Place(new QComboBox(parent), name, left, top, 121, ListHeight);
    list->addItems(items);
    // Set after the items are in, since an empty list has no valid index to select; selected
    // counts from 0.
    list->setCurrentIndex(selected);
    return list;
}

QLineEdit *Edit(QWidget *parent, const char *name, int left, int top, int width, int maxLength = 0) {
    auto *edit = Place(new QLineEdit(parent), name, left, top, width, EditHeight);
    // Zero means no limit of our own. Passed on to setMaxLength, it would leave a field that
    // accepts no text at all.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QLineEdit *ResultEdit(QWidget *parent, const char *name, int left, int top, int width) {
    QLineEdit *edit = Edit(parent, name, left, top, width);
    // Read-only stops typing, but the program can still set the text and the user can select and
    // copy it.
    edit->setReadOnly(true);
    return edit;
}

SpinField *Spin(QWidget *parent, const char *name, int minimum, int maximum, int left, int top) {
    return Place(new SpinField(minimum, maximum, parent), name, left, top, SpinWidth, SpinHeight);
}

QLabel *StaticText(QWidget *parent, const char *name, const QString &text, int left, int top, int width) {
    auto *label = Place(new QLabel(text, parent), name, left, top, width, 17);
    // A copy of the label's palette: the colour takes effect once the copy is set back, and other
    // labels keep theirs.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StatusColour);
    label->setPalette(palette);
    return label;
}

// The layout's text heights are those of the original 13-pixel font; a substitute font may need more.
void FitTextHeight(QWidget *widget) {
    widget->resize(widget->width(), std::max(widget->height(), widget->fontMetrics().height()));
}

// Both ends are included: Numbers(0, 3) gives four items, and a last below first gives none.
// Starting from 0, an item's index equals its number.
QStringList Numbers(int first, int last) {
    QStringList items;
    for (int n = first; n <= last; ++n)
        items << QString::number(n);
    return items;
}
} // namespace

void TFrmMain::BuildTopLevel() {
    // The right-hand controls share the edge at x = 497: 344 + 153 here, 224 + 273 for the serial
    // group and 8 + 489 for the pages.
    RzURLLabel1 = Place(new HyperlinkLabel(this), "RzURLLabel1", 344, 4, 153, 13);
    RzURLLabel1->setText(QLatin1String(BuildSettings::MakerHost));
    RzURLLabel1->SetTarget(QUrl(QLatin1String(BuildSettings::MakerPage)));
    RzURLLabel2 = Place(new HyperlinkLabel(this), "RzURLLabel2", 391, 22, 28, 13);
    RzURLLabel2->setText(QStringLiteral("关于"));
    FitTextHeight(RzURLLabel1);
    FitTextHeight(RzURLLabel2);

    stStatus1 = StaticText(this, "stStatus1", QStringLiteral("状态提示："), 16, 8, 65);
    // Ends at 88 + 233 = 321, clear of the link that starts at 344; a longer status text is cut
    // off there.
    stStatus = StaticText(this, "stStatus", StatusText::NotConnected, 88, 8, 233);
    stStatus->setFrameStyle(QFrame::Panel | QFrame::Plain);
}

void TFrmMain::BuildPortGroup() {
    GroupBox1 = Group(this, "GroupBox1", QStringLiteral("端口设置"), 8, 34, 201, 153);
    // Index 1 preselects 19200. btnConnectClick passes the chosen text itself to OpenPort, so each
    // item has to be a plain baud rate.
    cbv = PickList(GroupBox1, "cbv", {"57600", "19200", "9600", "4800"}, 1, 64, 60);
    Label2 = Caption(GroupBox1, "Label2", QStringLiteral("波特率："), 16, 64);
    // The order carries meaning: btnConnectClick takes the index plus one as the port number.
    cbCom = PickList(GroupBox1, "cbCom", {"COM1", "COM2"}, 0, 64, 28);
    Label1 = Caption(GroupBox1, "Label1", QStringLiteral("端口号："), 16, 32);
    btnConnect = Button(GroupBox1, "btnConnect", QStringLiteral("连接"), 16, 104);
    btnClose = Button(GroupBox1, "btnClose", QStringLiteral("断开"), 104, 104);
}

void TFrmMain::BuildSerialGroup() {
    GroupBox2 = Group(this, "GroupBox2", QStringLiteral("读卡序列号"), 224, 35, 273, 152);
    edtSeries = ResultEdit(GroupBox2, "edtSeries", 72, 58, 185);
    Label9 = Caption(GroupBox2, "Label9", QStringLiteral("序列号："), 16, 64);
    btnFind = Button(GroupBox2, "btnFind", QStringLiteral("读序列号"), 96, 104);
}

void TFrmMain::BuildPages() {
    PageControl1 = Place(new QTabWidget(this), "PageControl1", 8, 192, 489, 329);
    // Created without a parent; addTab below hands each page over to the tab widget, which then
    // owns it.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("ISO14443"));
    PageControl1->addTab(TabSheet2, QStringLiteral("ISO15693"));
    BuildIso14443Page();
    BuildIso15693Page();
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet1), false); // the card page is not offered
    // The first tab added becomes the current one, so the ISO15693 page is selected explicitly.
    PageControl1->setCurrentWidget(TabSheet2);
}

void TFrmMain::BuildIso14443Page() {
    GroupBox3 = Group(TabSheet1, "GroupBox3", QStringLiteral("数据的读取和写入"), 0, 12, 489, 273);
    // Parallel arrays, one entry per row, let a single loop fill the separate members. Row 2 makes
    // edtData2 at height 156 and Label5 at 160. The rows are unevenly spaced, so their tops are
    // listed rather than computed.
    QLineEdit **blocks[] = {&edtData0, &edtData1, &edtData2, &edtData3};
    QLabel **captions[] = {&Label3, &Label4, &Label5, &Label6};
    const char *blockNames[] = {"edtData0", "edtData1", "edtData2", "edtData3"};
    const char *captionNames[] = {"Label3", "Label4", "Label5", "Label6"};
    const int blockTops[] = {90, 121, 156, 192};
    const int captionTops[] = {96, 128, 160, 193};
    for (int i = 0; i < 4; ++i) {
        // 32 characters hold 16 bytes at two hex digits each.
        QLineEdit *block = Edit(GroupBox3, blockNames[i], 80, blockTops[i], 385, 32);
        block->setAttribute(Qt::WA_InputMethodEnabled, false);
        *blocks[i] = block;
        *captions[i] = Caption(GroupBox3, captionNames[i], QStringLiteral("第%1块：").arg(i), 32, captionTops[i]);
    }
    // With cbIndex this names one of 16 x 4 = 64 blocks; in both lists the index equals the number
    // shown.
    cbDistrict = PickList(GroupBox3, "cbDistrict", Numbers(0, 15), 0, 64, 20);
    Label7 = Caption(GroupBox3, "Label7", QStringLiteral("区号："), 16, 24);
    cbIndex = PickList(GroupBox3, "cbIndex", Numbers(0, 3), 0, 64, 52);
    Label8 = Caption(GroupBox3, "Label8", QStringLiteral("块号："), 16, 56);

    GroupBox4 = Group(GroupBox3, "GroupBox4", QStringLiteral("密钥输入"), 208, 16, 273, 57);
    // Radio buttons with the same parent exclude each other. Sharing GroupBox4, with key A checked
    // at the start, the pair has exactly one choice at any time.
    rbPwdA = Place(new QRadioButton(QStringLiteral("A密钥"), GroupBox4), "rbPwdA", 8, 24, 65, 17);
    rbPwdA->setChecked(true);
    rbPwdB = Place(new QRadioButton(QStringLiteral("B密钥"), GroupBox4), "rbPwdB", 72, 24, 65, 17);
    edtPwd = Edit(GroupBox4, "edtPwd", 128, 24, 137, 12);
    // The field's limit of 12 characters applies here too: a longer default key would be cut.
    edtPwd->setText(QLatin1String(BuildSettings::DefaultKey));

    btnRead = Button(GroupBox3, "btnRead", QStringLiteral("读取"), 128, 224);
    btnWrite = Button(GroupBox3, "btnWrite", QStringLiteral("写入"), 232, 224);
}

void TFrmMain::BuildIso15693Page() {
    GroupBox5 = Group(TabSheet2, "GroupBox5", QStringLiteral("读取"), 24, 8, 441, 81);
    // Each of the page's three groups has its own tag ID field. 16 hex digits make the 8 bytes of
    // an ISO15693 UID.
    edtUID1 = Edit(GroupBox5, "edtUID1", 91, 20, 121, 16);
    Label10 = Caption(GroupBox5, "Label10", QStringLiteral("标签ID："), 32, 24);
    edtRead15693 = ResultEdit(GroupBox5, "edtRead15693", 91, 52, 343);
    Button1 = Button(GroupBox5, "Button1", QStringLiteral("读取"), 10, 50);
    seStart = Spin(GroupBox5, "seStart", 0, 63, 280, 19);
    Label11 = Caption(GroupBox5, "Label11", QStringLiteral("开始块号："), 216, 24);
    // Starts at 1 so that a read covers at least one block; 64 from block 0 reaches block 63, the
    // highest seStart offers.
    seNumber = Spin(GroupBox5, "seNumber", 1, 64, 390, 19);
    Label12 = Caption(GroupBox5, "Label12", QStringLiteral("读取块号："), 328, 24);

    // The groups are stacked by hand: the one above ends at 8 + 81 = 89 and this one at 98 + 97 =
    // 195, before the next at 208. Making one taller means moving those below it.
    GroupBox6 = Group(TabSheet2, "GroupBox6", QStringLiteral("写入"), 24, 98, 441, 97);
    edtUID2 = Edit(GroupBox6, "edtUID2", 91, 20, 121, 16);
    Label13 = Caption(GroupBox6, "Label13", QStringLiteral("标签ID："), 39, 24);
    Button2 = Button(GroupBox6, "Button2", QStringLiteral("写入："), 353, 58);
    // Eight hex digits make four bytes, the data of one write.
    edtWrite15693 = Edit(GroupBox6, "edtWrite15693", 91, 60, 254, 8);
    seWriteStart = Spin(GroupBox6, "seWriteStart", 0, 63, 304, 19);
    Label14 = Caption(GroupBox6, "Label14", QStringLiteral("写入块号："), 239, 24);

    GroupBox7 = Group(TabSheet2, "GroupBox7", QStringLiteral("读取标签信息"), 24, 208, 441, 81);
    edtUID3 = Edit(GroupBox7, "edtUID3", 91, 20, 121, 16);
    Label15 = Caption(GroupBox7, "Label15", QStringLiteral("标签ID："), 32, 24);
    Button3 = Button(GroupBox7, "Button3", QStringLiteral("读取"), 10, 50);
    // Shares its column and width with edtRead15693, so both results line up at 91.
    edtInfo15693 = ResultEdit(GroupBox7, "edtInfo15693", 91, 52, 343);
}

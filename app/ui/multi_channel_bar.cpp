/*
 * Shows the state of MultiChannel in a bar of tabs and buttons and in a count box, and passes what
 * the user does back to it. A user action goes through Run: the handler is called under
 * RunAndReport, then Refresh copies the view into the widgets, so they show what MultiChannel
 * holds even after a handler that failed. The tab bar itself only remembers which ports it last
 * drew bold, to know when a repaint is due. The handlers hang on signals that user input raises,
 * so Refresh can set tabs, checks and entries without starting one.
 */
#include "app/ui/multi_channel_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>
#include <exception>

#include "app/multi_channel.h"
#include "platform/message_sink.h"

namespace {

// Where the program writes a tab's text, from the tab's top left corner.
constexpr int kTextLeft = 5;
constexpr int kTextTop = 3;

QFont TabFont(const QFont& base, bool bold) {
    QFont font = base;
    font.setBold(bold);
    return font;
}

}  // namespace

// Catching here keeps the error out of Qt's event loop and lets both Run methods go on to their
// Refresh. Only what derives from std::exception is caught.
void RunAndReport(platform::IMessageSink& messages, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        messages.ShowMessage(platform::MessageKind::Error, e.what());
    }
}

ChannelTabBar::ChannelTabBar(QWidget* parent) : QTabBar(parent) {
    setDrawBase(false);
    setExpanding(false);
}

QSize ChannelTabBar::tabSizeHint(int index) const {
    // Room for the bold text, so that a tab does not change size when its port opens.
    const QFontMetrics bold(TabFont(font(), true));
    const QSize plain = QTabBar::tabSizeHint(index);
    // The text's left margin on both sides plus 4 pixels: a bold text 30 pixels wide asks for 30 +
    // 10 + 4 = 44. The style's own hint still wins where it is larger.
    const int width = bold.horizontalAdvance(tabText(index)) + 2 * kTextLeft + 4;
    return {std::max(plain.width(), width), std::max(plain.height(), bold.height() + 2 * kTextTop)};
}

void ChannelTabBar::ShowPorts() {
    // Comparing with the last paint makes this cheap to call often: without a change nothing is
    // repainted.
    if (OpenPorts() != drawnPorts_) update();
}

std::vector<bool> ChannelTabBar::OpenPorts() const {
    std::vector<bool> open;
    for (int i = 0; i < count(); ++i) open.push_back(PortOpen && PortOpen(i + 1));
    return open;
}

void ChannelTabBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    // Kept before drawing, so that ShowPorts compares with exactly what this paint shows.
    drawnPorts_ = OpenPorts();
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        const QString text = option.text;
        // The style draws the tab's shape without a text; the text follows by hand, because its
        // place and its bold font are decided here.
        option.text.clear();
        painter.drawControl(QStyle::CE_TabBarTab, option);
        const QFont font = TabFont(this->font(), drawnPorts_[static_cast<std::size_t>(i)]);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect r = tabRect(i);
        // drawText takes the baseline, so the font's ascent is added to put the top of the text at
        // kTextTop.
        painter.drawText(r.left() + kTextLeft, r.top() + kTextTop + QFontMetrics(font).ascent(),
                         text);
    }
}

MultiChannelBar::MultiChannelBar(MultiChannel& multi, platform::IMessageSink& messages,
                                 QWidget* parent)
    : QWidget(parent),
      multi_(multi),
      messages_(messages),
      tabs_(new ChannelTabBar(this)),
      viewButton_(new QToolButton(this)),
      connectAllButton_(new QToolButton(this)),
      syncBox_(new QCheckBox(QStringLiteral("sync.channels"), this)),
      maximizeButton_(new QToolButton(this)) {
    connectAllButton_->setText(QStringLiteral("Connectall"));
    // A click toggles the button by itself; the Refresh after the handler sets it to the view's
    // connectAllDown, which has the last word.
    connectAllButton_->setCheckable(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tabs_);
    layout->addStretch(1);
    layout->addWidget(viewButton_);
    layout->addWidget(connectAllButton_);
    layout->addWidget(syncBox_);
    layout->addWidget(maximizeButton_);

    // tabBarClicked comes from the mouse alone, also for the tab that is already current;
    // setCurrentIndex in Refresh does not raise it.
    connect(tabs_, &QTabBar::tabBarClicked, this,
            [this](int index) { Run([this, index] { multi_.chanTabControlChange(index); }); });
    connect(viewButton_, &QToolButton::clicked, this,
            [this] { Run([this] { multi_.SpeedButtonsingleviewClick(); }); });
    connect(connectAllButton_, &QToolButton::clicked, this,
            [this] { Run([this] { multi_.SpeedButtonconnectallClick(); }); });
    connect(syncBox_, &QCheckBox::clicked, this, [this](bool checked) {
        Run([this, checked] { multi_.CheckBoxsyncchannelsClick(checked); });
    });
    connect(maximizeButton_, &QToolButton::clicked, this,
            [this] { Run([this] { multi_.SpeedButtonmaximizeClick(); }); });
    Refresh();
}

void MultiChannelBar::Refresh() {
    const MultiChannelView& view = multi_.View();
    const QSignalBlocker blockTabs(tabs_);
    bool sameTabs = tabs_->count() == static_cast<int>(view.tabs.size());
    for (int i = 0; sameTabs && i < tabs_->count(); ++i)
        sameTabs =
            tabs_->tabText(i) == QString::fromStdString(view.tabs[static_cast<std::size_t>(i)]);
    // The tabs are rebuilt only when their number or a text differs, so an ordinary Refresh leaves
    // them in place.
    if (!sameTabs) {
        while (tabs_->count() > 0) tabs_->removeTab(tabs_->count() - 1);
        for (const std::string& tab : view.tabs) tabs_->addTab(QString::fromStdString(tab));
    }
    if (view.tabIndex < tabs_->count()) tabs_->setCurrentIndex(view.tabIndex);
    tabs_->ShowPorts();
    viewButton_->setText(QString::fromStdString(view.viewModeCaption));
    connectAllButton_->setChecked(view.connectAllDown);
    const QSignalBlocker blockSync(syncBox_);
    syncBox_->setChecked(view.syncChecked);
    maximizeButton_->setText(QString::fromStdString(view.maximizeCaption));
    setVisible(view.barVisible);
}

void MultiChannelBar::Run(const std::function<void()>& handler) {
    RunAndReport(messages_, handler);
    Refresh();
}

// The delegated constructor adds the first entry and connects the signal; Bind then replaces the
// entries with those of the view.
ChannelCountBox::ChannelCountBox(MultiChannel& multi, platform::IMessageSink& messages,
                                 QWidget* parent)
    : ChannelCountBox(messages, parent) {
    Bind(&multi);
}

ChannelCountBox::ChannelCountBox(platform::IMessageSink& messages, QWidget* parent)
    : QComboBox(parent), messages_(messages) {
    addItem(QString::fromStdString(FirstChannelCountEntries().front()));
    // activated is raised by the user's choice and not by setCurrentIndex. The test for null is
    // made at each choice, since Bind can change the rules after the connection.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (multi_ != nullptr) Run([this, index] { multi_->channelcountboxChange(index); });
    });
}

void ChannelCountBox::Bind(MultiChannel* multi) {
    multi_ = multi;
    Refresh();
}

void ChannelCountBox::Refresh() {
    // Without rules the entries shown last stay as they are.
    if (multi_ == nullptr) return;
    const MultiChannelView& view = multi_->View();
    const QSignalBlocker block(this);
    bool same = count() == static_cast<int>(view.countItems.size());
    for (int i = 0; same && i < count(); ++i)
        same = itemText(i) == QString::fromStdString(view.countItems[static_cast<std::size_t>(i)]);
    if (!same) {
        clear();
        for (const std::string& item : view.countItems) addItem(QString::fromStdString(item));
    }
    // Needed after a rebuild, as clear() drops the chosen entry, and after a failed handler, to
    // undo the user's choice on the screen.
    setCurrentIndex(view.countItem);
}

// With rules bound, a key pressed while Ctrl is held does not reach QComboBox, so it cannot move
// the selection as well. Other keys, and every key of an unbound box, behave as usual.
void ChannelCountBox::keyPressEvent(QKeyEvent* event) {
    // The press of Ctrl itself does not carry the Ctrl modifier yet, but the key is held.
    if (multi_ != nullptr &&
        ((event->modifiers() & Qt::ControlModifier) != 0 || event->key() == Qt::Key_Control)) {
        Run([this] { multi_->channelcountboxKeyDown(true); });
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void ChannelCountBox::Run(const std::function<void()>& handler) {
    RunAndReport(messages_, handler);
    Refresh();
    // Last, so that the listener finds the box already showing the new view; it runs after a
    // failed handler too.
    if (OnChanged) OnChanged();
}

/*
 * Builds a tab of control groups for the serial outputs and sends a command when one is operated.
 * Each handler reads its widgets at that moment, packs them into a SerialControlInput and calls
 * Act, which finds the action by group caption and control name and runs it on the channel
 * supplied by kit_. The caption strings are therefore lookup keys as well as labels, and must
 * match the names the actions are registered under. List positions travel as plain numbers, so the
 * order of the string lists matters as much as their text.
 */
#include "service/ui/serial_outputs_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

#include "graph/ui/number_keys.h"
#include "service/service_channel.h"

namespace {

// The position in the list is what gets sent, not the text, so entries must not be moved or
// merged. The two "Agnd" entries differ only by their positions, 11 and 13.
const QStringList kItestInputs = {"+5V",         "Dig out 1",   "Dig out 2",   "Dig out 3",
                                  "Busy",        "RS232 TxD",   "Temp intern", "Temp extern",
                                  "Analog out1", "Analog out2", "Ac out",      "Agnd",
                                  "Vref 2.5V",   "Agnd",        "I out",       "E out"};
// "Not connected" stands at positions 0 and 5 and keeps the later entries at their numbers:
// "Analog in 1" is sent as 8.
const QStringList kItestOutputs = {
    "Not connected", "Dig in 1",      "Dig in 2",    "RS232 RxD",
    "Ac in mdac",    "Not connected", "Ac in X",     "Ac in Y div 2.5",
    "Analog in 1",   "Analog in 2",   "Analog in 3", "Analog in 4",
    "Analog in 5",   "Analog in 6",   "Analog in 7", "Analog in 8"};
// Positions run from 0 to 24; "WE 0.1 ohm" is sent as 5 and "compl 750/250" as 24.
const QStringList kItestLoads = {
    "100+1M//1uF", "10 uF",       "CE-RE",        "WE-S",        "leak",
    "WE 0.1 ohm",  "WE 1 ohm",    "WE 10 ohm",    "WE100 ohm",   "WE 1 kohm",
    "WE10 kohm",   "WE 100 kohm", "WE 1 Mohm",    "WE 10 Mohm",  "WE 100 Mohm",
    "WE 1 Gohm",   "WE2 100 ohm", "WE2 1 kohm",   "WE2 10 kohm", "WE2 100 kohm",
    "WE2 1 Mohm",  "WE2 10 Mohm", "WE2 100 Mohm", "WE2 1 Gohm",  "compl 750/250"};
// Resistors, capacitors and connections share one numbering: "100 ohm" is 0, "2.2 pF" is 7 and
// "CE-RE" is 12.
const QStringList kIcalLoads = {"100 ohm",  "1 kohm", "10 kohm", "100 kohm", "1 Mohm",  "10 Mohm",
                                "100 Mohm", "2.2 pF", "22 pF",   "220 pF",   "2.2 nF",  "22 nF",
                                "CE-RE",    "WE-S",   "S-gnd",   "S-cell",   "RE2.2 pF"};
const QStringList kIcalModes = {"default", "Add_4El", "Add_2El", "autocal", "3Elmode"};
// Position 0 means none here and in the capacitor list; both positions are sent together in one
// command.
const QStringList kIcalResistors = {"none",     "100 ohm", "1 kohm",  "10 kohm",
                                    "100 kohm", "1 Mohm",  "10 Mohm", "100 Mohm"};
const QStringList kIcalCapacitors = {"none",   "2.2 pF", "22 pF",    "220 pF",
                                     "2.2 nF", "22 nF",  "2.2 pFext"};
// After "no Rstab" at 0 the values rise by decades, so position n stands for 10 to the power n-2
// ohm: "1k" is at 5 and "1G" at 11. kDummies is numbered the same way.
const QStringList kResistances = {"no Rstab", "0.1E", "1E", "10E", "100E", "1k",
                                  "10k",      "100k", "1M", "10M", "100M", "1G"};
// The ranges fall by one decade per position, from "100A" at 0 through "1mA" at 5 to "100aA" at
// 18.
const QStringList kRanges = {"100A", "10A",   "1A",    "100mA", "10mA", "1mA",   "100uA",
                             "10uA", "1uA",   "100nA", "10nA",  "1nA",  "100pA", "10pA",
                             "1pA",  "100fA", "10fA",  "1fA",   "100aA"};
const QStringList kDummies = {"no dummy", "0.1E", "1E", "10E", "100E", "1k",
                              "10k",      "100k", "1M", "10M", "100M", "1G"};

// Filling the empty box makes its first item current, so each list starts at position 0. The
// object name is what Control() searches for.
QComboBox* List(QWidget* parent, const QStringList& items, const QString& name) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    box->setObjectName(name);
    return box;
}

QSpinBox* Sequence(QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(0, 7);
    box->setObjectName("sequencenr");
    box->setAccessibleName("sequencenr");
    TypeCommasAsPoints(*box);
    return box;
}

// The text is handed on as typed; no validator is set here, so turning it into a number is left to
// the action.
QLineEdit* Edit(QWidget* parent, const QString& text, const QString& name) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setMaximumWidth(70);
    TypeCommasAsPoints(*edit);
    return edit;
}

// The state is set before the caller can connect a signal, so an initial tick sends no command.
// The caption doubles as the object name; boxes with an empty caption are named by their caller.
QCheckBox* Box(QWidget* parent, const QString& caption, bool checked = false) {
    auto* box = new QCheckBox(caption, parent);
    box->setChecked(checked);
    box->setObjectName(caption);
    return box;
}

// Fills the numeric and boolean fields by position; Input(3, 2) gives state 3 on board 2 with via
// and box false. Callers add the texts and the second number themselves where an action needs
// them.
SerialControlInput Input(std::int32_t state = 0, std::int32_t board = 0, bool via = false,
                         bool box = false) {
    SerialControlInput input;
    input.state = state;
    input.board = board;
    input.via = via;
    input.box = box;
    return input;
}

}  // namespace

// grid_ must exist before the first Build call, because Group() places each box in it. The order
// of the calls decides where the groups appear. The stretch goes to a row past the last one, so
// spare height collects below the groups instead of spreading them.
SerialOutputsTab::SerialOutputsTab(Tchannels& channels, platform::IMessageSink& messages,
                                   QWidget* parent)
    : QWidget(parent), kit_(channels, messages) {
    setObjectName("Serial outputs");
    grid_ = new QGridLayout(this);
    BuildCommandGroups();
    BuildItest();
    BuildImuxAndBrisanePlus();
    BuildIcal();
    BuildFemtobooster();
    BuildCurrentInterruptAndGemmel();
    BuildMinibooster();
    grid_->setRowStretch(grid_->rowCount(), 1);
}

// Places groups in rows of three: with nextGroup_ at 4 the box lands in row 4 / 3 = 1, column 4 %
// 3 = 1. The caption becomes the object name by which Control() finds the group, so it must be
// unique within the tab.
QGroupBox* SerialOutputsTab::Group(const QString& caption) {
    auto* group = new QGroupBox(caption, this);
    group->setObjectName(caption);
    constexpr int kColumns = 3;
    grid_->addWidget(group, nextGroup_ / kColumns, nextGroup_ % kColumns);
    ++nextGroup_;
    return group;
}

// Looks up the action inside the kit's Run and writes its answer to whichever of the two widgets
// was given; both may be null. The lambda holds references to the arguments, so it must have
// finished by the time Act returns. If the action throws, the widgets keep their previous text.
void SerialOutputsTab::Act(std::string_view group, std::string_view control,
                           const SerialControlInput& input, QLabel* shown, QLineEdit* shownEdit) {
    kit_.Run([&](ServiceChannel& channel) {
        const std::string text = SerialOutputControl(group, control).act(channel, input);
        if (shown != nullptr) shown->setText(Text(text));
        if (shownEdit != nullptr) shownEdit->setText(Text(text));
    });
}

// Narrows the search to one group first, since names such as "address" and "load" occur in
// several. A child matches by object name or, for a push button, by its text, and the first match
// wins. The descriptive labels get no object name, so "address" yields the edit and not the label
// beside it. Returns null if the group or the control is not found.
QWidget* SerialOutputsTab::Control(std::string_view group, const QString& name) const {
    auto* box = findChild<QGroupBox*>(Text(group));
    if (box == nullptr) return nullptr;
    for (QWidget* child : box->findChildren<QWidget*>()) {
        if (child->objectName() == name) return child;
        if (auto* button = qobject_cast<QPushButton*>(child); button && button->text() == name)
            return button;
    }
    return nullptr;
}

// Also null when the control exists but is not a label.
QLabel* SerialOutputsTab::Label(std::string_view group, const QString& name) const {
    return qobject_cast<QLabel*>(Control(group, name));
}

void SerialOutputsTab::BuildCommandGroups() {
    QGroupBox* group = Group("command");
    auto* grid = new QGridLayout(group);
    QLineEdit* address = Edit(group, "0", "address");
    QLineEdit* command = Edit(group, "0", "command");
    QComboBox* port = List(group, {"cellcon", "peripheral", "backplane"}, "via port");
    auto* response = new QLabel("-  -", group);
    response->setObjectName("Response");
    grid->addWidget(new QLabel("address", group), 0, 0);
    grid->addWidget(address, 0, 1);
    grid->addWidget(new QLabel("command", group), 1, 0);
    grid->addWidget(command, 1, 1);
    grid->addWidget(port, 2, 0, 1, 2);
    grid->addWidget(AddButton(group, "Send",
                              [=, this] {
                                  // The lambda copies the widget pointers, not their contents, so
                                  // the texts are those at the click. The port list's position
                                  // goes out as the state.
                                  SerialControlInput in = Input(port->currentIndex());
                                  in.texts = {Std(address->text()), Std(command->text())};
                                  Act("command", "Send", in, response);
                              }),
                    3, 0);
    grid->addWidget(response, 3, 1);

    QGroupBox* data = Group("command +data");
    auto* dgrid = new QGridLayout(data);
    QLineEdit* daddress = Edit(data, "0", "address");
    QLineEdit* dcommand = Edit(data, "0", "command");
    QLineEdit* dword = Edit(data, "0", "data");
    QCheckBox* db37 = Box(data, "via DB37", true);
    auto* dresponse = new QLabel("-  -", data);
    dresponse->setObjectName("Response");
    dgrid->addWidget(new QLabel("address", data), 0, 0);
    dgrid->addWidget(daddress, 0, 1);
    dgrid->addWidget(new QLabel("command", data), 1, 0);
    dgrid->addWidget(dcommand, 1, 1);
    dgrid->addWidget(new QLabel("data", data), 2, 0);
    dgrid->addWidget(dword, 2, 1);
    dgrid->addWidget(db37, 3, 0, 1, 2);
    dgrid->addWidget(
        AddButton(data, "Send",
                  [=, this] {
                      SerialControlInput in = Input(0, 0, db37->isChecked());
                      // The order address, command, data is fixed by position in texts; the route
                      // is taken from the "via DB37" box, which starts ticked.
                      in.texts = {Std(daddress->text()), Std(dcommand->text()), Std(dword->text())};
                      Act("command +data", "Send", in, dresponse);
                  }),
        4, 0);
    dgrid->addWidget(dresponse, 4, 1);
}

void SerialOutputsTab::BuildItest() {
    QGroupBox* group = Group("ITEST");
    auto* grid = new QGridLayout(group);
    QSpinBox* board = Sequence(group);
    QCheckBox* d37 = Box(group, "via D37");
    QComboBox* inputs = List(group, kItestInputs, "input MUX");
    QComboBox* outputs = List(group, kItestOutputs, "output MUX");
    QComboBox* loads = List(group, kItestLoads, "load");
    QCheckBox* loadBox = Box(group, "", true);
    // The box has no caption, so Box() gave it an empty object name; without this line it could
    // not be found by name.
    loadBox->setObjectName("loadBox");
    QLineEdit* sequence = Edit(group, "0", "sequence");
    QLineEdit* code = Edit(group, "0", "code");
    // Shared by the three buttons that send a list position. With "Analog in 1" chosen and
    // sequencenr 2, "set output MUX" sends state 8 and board 2. The load box's state goes along
    // with the MUX commands too.
    auto settings = [=, this](std::string_view control, QComboBox* list) {
        Act("ITEST", control,
            Input(list->currentIndex(), board->value(), d37->isChecked(), loadBox->isChecked()));
    };
    grid->addWidget(new QLabel("sequencenr", group), 0, 0);
    grid->addWidget(board, 0, 1);
    grid->addWidget(d37, 0, 2);
    grid->addWidget(inputs, 1, 0, 1, 2);
    grid->addWidget(AddButton(group, "set input MUX", [=] { settings("set input MUX", inputs); }),
                    1, 2);
    grid->addWidget(outputs, 2, 0, 1, 2);
    grid->addWidget(
        AddButton(group, "set output MUX", [=] { settings("set output MUX", outputs); }), 2, 2);
    grid->addWidget(loads, 3, 0);
    grid->addWidget(loadBox, 3, 1);
    grid->addWidget(AddButton(group, "Set load", [=] { settings("Set load", loads); }), 3, 2);
    // Sends an all-default input: the chosen sequencenr and the "via D37" box are not passed on.
    grid->addWidget(
        AddButton(group, "All loads off", [this] { Act("ITEST", "All loads off", Input()); }), 4,
        0);
    grid->addWidget(sequence, 5, 0);
    grid->addWidget(code, 5, 1);
    grid->addWidget(AddButton(group, "send code",
                              [=, this] {
                                  // Only the two texts are sent; sequencenr, "via D37" and the
                                  // load box play no part in this command.
                                  SerialControlInput in;
                                  in.texts = {Std(sequence->text()), Std(code->text())};
                                  Act("ITEST", "send code", in);
                              }),
                    5, 2);
}

void SerialOutputsTab::BuildImuxAndBrisanePlus() {
    QGroupBox* imux = Group("IMUX");
    auto* grid = new QGridLayout(imux);
    QSpinBox* board = Sequence(imux);
    auto* channel = new QSpinBox(imux);
    channel->setRange(0, 8);
    TypeCommasAsPoints(*channel);
    channel->setValue(1);
    channel->setObjectName("channel");
    QCheckBox* shared = Box(imux, "shared RE/CE ch1");
    grid->addWidget(new QLabel("sequencenr", imux), 0, 0);
    grid->addWidget(board, 0, 1);
    grid->addWidget(channel, 1, 0);
    grid->addWidget(
        AddButton(
            imux, "Set channel",
            [=, this] { Act("IMUX", "Set channel", Input(channel->value(), board->value())); }),
        1, 1);
    grid->addWidget(shared, 2, 0, 1, 2);
    // clicked fires for the user's clicks but not for setChecked, so changing the box from code
    // sends nothing. The board is read at the click.
    connect(shared, &QCheckBox::clicked, this, [=, this](bool on) {
        Act("IMUX", "shared RE/CE ch1", Input(on ? 1 : 0, board->value()));
    });

    QGroupBox* plus = Group("BrisanePlus");
    auto* pgrid = new QGridLayout(plus);
    QCheckBox* typeII = Box(plus, "TYPE II");
    pgrid->addWidget(typeII, 0, 0);
    int row = 1;
    // TYPE II has no command of its own: its state goes along in the box field whenever one of
    // these boxes is clicked, so it has to be set first. The captured names point to string
    // literals, which outlive the loop.
    for (const char* name : {"Cell on", "WE-shunt", "RE div 1", "HiStability", "Power"}) {
        QCheckBox* box = Box(plus, name);
        pgrid->addWidget(box, row++, 0);
        connect(box, &QCheckBox::clicked, this, [=, this](bool on) {
            Act("BrisanePlus", name, Input(on ? 1 : 0, 0, false, typeII->isChecked()));
        });
    }
}

void SerialOutputsTab::BuildIcal() {
    QGroupBox* group = Group("ICAL");
    auto* grid = new QGridLayout(group);
    QSpinBox* board = Sequence(group);
    QComboBox* loads = List(group, kIcalLoads, "load");
    QCheckBox* loadBox = Box(group, "", true);
    loadBox->setObjectName("loadBox");
    grid->addWidget(new QLabel("sequencenr", group), 0, 0);
    grid->addWidget(board, 0, 1);
    grid->addWidget(loads, 1, 0);
    grid->addWidget(loadBox, 1, 1);
    // This button's action is "Set load". The action called "load" belongs to the resistor and
    // capacitor lists further down, although the list read here has the object name "load".
    grid->addWidget(AddButton(group, "Set load",
                              [=, this] {
                                  Act("ICAL", "Set load",
                                      Input(loads->currentIndex(), board->value(), false,
                                            loadBox->isChecked()));
                              }),
                    1, 2);
    // Sends the reset only; the lists and boxes on the tab keep what they show.
    grid->addWidget(AddButton(group, "Reset", [this] { Act("ICAL", "Reset", Input()); }), 2, 0);
    QComboBox* mode = List(group, kIcalModes, "mode");
    QComboBox* resistors = List(group, kIcalResistors, "resistor");
    QComboBox* capacitors = List(group, kIcalCapacitors, "capacitor");
    grid->addWidget(mode, 2, 1);
    grid->addWidget(resistors, 3, 0);
    grid->addWidget(capacitors, 3, 1);
    // activated fires when the user picks an entry, even the current one again, so a mode can be
    // resent without switching away. Setting the index from code does not fire it.
    connect(mode, &QComboBox::activated, this,
            [this](int index) { Act("ICAL", "mode", Input(index)); });
    // Either list sends both choices, so changing one repeats the other's current value. "1 kohm"
    // with "2.2 pF" goes out as state 2 and second 1.
    auto loadsChanged = [=, this] {
        SerialControlInput in = Input(resistors->currentIndex());
        in.second = capacitors->currentIndex();
        Act("ICAL", "load", in);
    };
    connect(resistors, &QComboBox::activated, this, loadsChanged);
    connect(capacitors, &QComboBox::activated, this, loadsChanged);
}

void SerialOutputsTab::BuildFemtobooster() {
    QGroupBox* group = Group("femtobooster");
    auto* grid = new QGridLayout(group);
    std::vector<QCheckBox*> boxes;
    int row = 0;
    for (const char* name : {"10 ppm", "100 ppm", "1000 ppm", "HF to WE"}) {
        QCheckBox* box = Box(group, name);
        boxes.push_back(box);
        grid->addWidget(box, row++, 0);
        // toggled, unlike clicked, also fires when code changes the box; "set Default" depends on
        // this to send its commands.
        connect(box, &QCheckBox::toggled, this,
                [this, name](bool on) { Act("femtobooster", name, Input(on ? 1 : 0)); });
    }
    auto midpoint = [this] { Act("femtobooster", "set DAC midpoint", Input()); };
    grid->addWidget(AddButton(group, "set DAC midpoint", midpoint), 0, 1);
    // Each box whose state changes sends its command through its toggled signal.
    grid->addWidget(AddButton(group, "set Default",
                              [boxes, midpoint] {
                                  // The indexes follow the order of the names in the loop above: 3
                                  // is "HF to WE" and 2 is "1000 ppm", the only one left on.
                                  // Starting with just "10 ppm" ticked, the sequence is "10 ppm"
                                  // off, "1000 ppm" on, then the DAC midpoint. The other boxes are
                                  // cleared before 1000 ppm is set.
                                  boxes[0]->setChecked(false);
                                  boxes[1]->setChecked(false);
                                  boxes[3]->setChecked(false);
                                  boxes[2]->setChecked(true);
                                  midpoint();
                              }),
                    1, 1);
    QLineEdit* frequency = Edit(group, "0", "frequency");
    grid->addWidget(new QLabel("frequency (MHz)", group), 4, 0);
    grid->addWidget(frequency, 4, 1);
    grid->addWidget(AddButton(group, "Set",
                              [=, this] {
                                  // The frequency goes out as text, in the MHz that the label
                                  // states, with no conversion here.
                                  SerialControlInput in;
                                  in.texts = {Std(frequency->text())};
                                  Act("femtobooster", "Set", in);
                              }),
                    4, 2);
    int column = 0;
    for (const char* name : {"SelectDDS", "ResetDDS", "DeselectDDS"})
        grid->addWidget(
            AddButton(group, name, [this, name] { Act("femtobooster", name, Input()); }), 5,
            column++);
}

// The module check shows its answer in the label named "present", which stays empty until the
// button is used. The interrupt box can be clicked without that check having been made.
void SerialOutputsTab::BuildCurrentInterruptAndGemmel() {
    QGroupBox* group = Group("Current Interrupt module");
    auto* grid = new QGridLayout(group);
    auto* present = new QLabel("", group);
    present->setObjectName("present");
    grid->addWidget(
        AddButton(
            group, "module exist ?",
            [=, this] { Act("Current Interrupt module", "module exist ?", Input(), present); }),
        0, 0);
    grid->addWidget(present, 0, 1);
    QCheckBox* active = Box(group, "interrupt active");
    grid->addWidget(active, 1, 0, 1, 2);
    connect(active, &QCheckBox::clicked, this, [this](bool on) {
        Act("Current Interrupt module", "interrupt active", Input(on ? 1 : 0));
    });

    QGroupBox* gemmel = Group("Gemmel eeprom");
    auto* ggrid = new QGridLayout(gemmel);
    QLineEdit* address = Edit(gemmel, "0", "address");
    QLineEdit* value = Edit(gemmel, "0", "value");
    ggrid->addWidget(new QLabel("address", gemmel), 0, 0);
    ggrid->addWidget(address, 0, 1);
    ggrid->addWidget(new QLabel("value", gemmel), 1, 0);
    ggrid->addWidget(value, 1, 1);
    // The answer lands in the same edit that Write takes its value from, so a byte can be read,
    // changed and written back. The address is read again at each click, so changing it in between
    // directs the write elsewhere.
    ggrid->addWidget(AddButton(gemmel, "Read",
                               [=, this] {
                                   SerialControlInput in;
                                   in.texts = {Std(address->text())};
                                   Act("Gemmel eeprom", "Read", in, nullptr, value);
                               }),
                     2, 0);
    ggrid->addWidget(AddButton(gemmel, "Write",
                               [=, this] {
                                   SerialControlInput in;
                                   in.texts = {Std(address->text()), Std(value->text())};
                                   Act("Gemmel eeprom", "Write", in);
                               }),
                     2, 1);
}

void SerialOutputsTab::BuildMinibooster() {
    QGroupBox* group = Group("Minibooster");
    auto* grid = new QGridLayout(group);
    int row = 0;
    // "Cell on" is also a BrisanePlus control; the group name passed to Act keeps the two commands
    // apart.
    for (const char* name : {"Cell on", "ICE Clamp", "E hires", "HiVoltLED"}) {
        QCheckBox* box = Box(group, name);
        grid->addWidget(box, row++, 0);
        connect(box, &QCheckBox::clicked, this,
                [this, name](bool on) { Act("Minibooster", name, Input(on ? 1 : 0)); });
    }
    row = 0;
    // Each name serves as object name, label and action key, and the chosen position is sent as
    // the state: "1mA" under "CR" goes out as 5. Rows restart at 0 because these lists sit in
    // columns 1 and 2, beside the check boxes.
    for (const auto& [name, items] : {std::pair{"Rstab", kResistances}, std::pair{"CR", kRanges},
                                      std::pair{"Dummy", kDummies}}) {
        QComboBox* list = List(group, items, name);
        grid->addWidget(new QLabel(name, group), row, 1);
        grid->addWidget(list, row++, 2);
        connect(list, &QComboBox::activated, this,
                [this, name](int index) { Act("Minibooster", name, Input(index)); });
    }
    auto* type = new QLabel("", group);
    type->setObjectName("type");
    auto* status = new QLabel("", group);
    status->setObjectName("status");
    // Rows 4 and 5 lie below the four check boxes. Each answer goes to its own label, so reading
    // the status leaves the type on display.
    grid->addWidget(AddButton(group, "Read type",
                              [=, this] { Act("Minibooster", "Read type", Input(), type); }),
                    4, 0);
    grid->addWidget(type, 4, 1, 1, 2);
    grid->addWidget(AddButton(group, "Read status",
                              [=, this] { Act("Minibooster", "Read status", Input(), status); }),
                    5, 0);
    grid->addWidget(status, 5, 1, 1, 2);
}

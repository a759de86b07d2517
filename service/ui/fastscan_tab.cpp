/*
 * Builds a service tab for fast-scan hardware and connects its controls to functions that work on
 * a ServiceChannel. Clicks go through kit_.Run, which supplies the channel, and the values
 * returned are written into labels and read-only edits. Most widgets are locals of the constructor
 * that live on as children of their group boxes; the calibration handlers reach their result
 * labels by object name. No setting is read from the instrument when the tab is built, so the
 * controls start with fixed defaults.
 */
#include "service/ui/fastscan_tab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "graph/ui/number_keys.h"
#include "platform/number_text.h"
#include "service/fastscan_calibration.h"
#include "service/service_channel.h"

namespace {

// The object name matters for the calibration results, which are found again through ResultLabel.
// The least width keeps the columns steady while short values such as "0" are shown.
QLabel* Result(QWidget* parent, const QString& text, const QString& name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setMinimumWidth(80);
    return label;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit("0", parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

FastScanTab::FastScanTab(Tchannels& channels, platform::IMessageSink& messages,
                         platform::IClock& clock, QWidget* parent)
    : QWidget(parent), kit_(channels, messages), clock_(clock) {
    setObjectName("FastScan");
    auto* layout = new QGridLayout(this);

    auto* fastScan = new QGroupBox("FastScan", this);
    auto* grid = new QGridLayout(fastScan);
    dacCode_ = new QLineEdit("32768.0", fastScan);
    dacCode_->setObjectName("dac-code");
    TypeCommasAsPoints(*dacCode_);
    grid->addWidget(dacCode_, 0, 0);
    grid->addWidget(AddButton(fastScan, "Set dac-code",
                              [this] {
                                  kit_.Run([this](ServiceChannel& c) {
                                      // The text is passed on as typed; no conversion or range
                                      // check takes place in this tab.
                                      SetFastScanDacCode(c, Std(dacCode_->text()));
                                  });
                              }),
                    0, 1);

    auto* filterBox = new QGroupBox("dacfilter", fastScan);
    auto* filterLayout = new QVBoxLayout(filterBox);
    dacFilter_ = new QButtonGroup(filterBox);
    // The ids count from 0 in the order of the captions and are sent as the filter index: "no
    // filter" sends 0 and "51 ns" sends 5. Reordering the list would therefore change what is set.
    int id = 0;
    for (const char* item : {"no filter", "510 us", "  51 us ", "  5.1us", "  0.51us", "51 ns"}) {
        auto* radio = new QRadioButton(item, filterBox);
        dacFilter_->addButton(radio, id++);
        filterLayout->addWidget(radio);
    }
    // idClicked reports clicks by the user, so checking a button from code would not send
    // anything. No button is checked at first, as the tab does not know which filter is active.
    connect(dacFilter_, &QButtonGroup::idClicked, this, [this](int index) {
        kit_.Run([index](ServiceChannel& c) { SetFastScanDacFilter(c, index); });
    });
    grid->addWidget(filterBox, 1, 0, 4, 1);

    acCouple_ = new QCheckBox("ac couple", fastScan);
    ohm50_ = new QCheckBox("50 Ohm", fastScan);
    div16_ = new QCheckBox("DIV 1.6", fastScan);
    div4_ = new QCheckBox("DIV 4", fastScan);
    int row = 1;
    // The boxes fill rows 1 to 4, beside the filter box, which spans the same four rows.
    for (QCheckBox* box : {acCouple_, ohm50_, div16_, div4_}) grid->addWidget(box, row++, 1);
    // Only "ac couple" gathers the four boxes; the others take effect with its next click.
    connect(acCouple_, &QCheckBox::clicked, this, [this] {
        kit_.Run([this](ServiceChannel& c) {
            SetFastScanInputFlags(c, acCouple_->isChecked(), ohm50_->isChecked(),
                                  div16_->isChecked(), div4_->isChecked());
        });
    });

    QLabel* current = Result(fastScan, "0", "adcCurrent");
    QLabel* potential = Result(fastScan, "0", "adcPotential");
    grid->addWidget(
        AddButton(fastScan, "Read ADC",
                  [=, this] {
                      // The label pointers are captured by value because the local variables end
                      // with the constructor, whereas the labels belong to the group box.
                      kit_.Run([=](ServiceChannel& c) {
                          // Without a result both labels keep their previous text, so the numbers
                          // shown may come from an earlier reading.
                          if (const auto read = ReadFastScanInputs(c)) {
                              current->setText(Text(platform::FloatToStr(read->current)));
                              potential->setText(Text(platform::FloatToStr(read->potential)));
                          }
                      });
                  }),
        5, 0);
    grid->addWidget(current, 5, 1);
    grid->addWidget(potential, 5, 2);

    grid->addWidget(AddButton(fastScan, "DAC_calib", [this] { DacCalibrationClick(); }), 6, 0);
    grid->addWidget(Result(fastScan, "0", "dacGainCode"), 6, 1);
    grid->addWidget(Result(fastScan, "0", "acZeroCode"), 6, 2);
    grid->addWidget(AddButton(fastScan, "ADC_calib", [this] { AdcCalibrationClick(); }), 7, 0);
    // The four ADC results get a small grid of their own inside a single row of the outer one:
    // current above potential, offset left of gain. Its margins are zero so that it lines up with
    // the neighbouring cells.
    auto* adcResults = new QWidget(fastScan);
    auto* adcLayout = new QGridLayout(adcResults);
    adcLayout->setContentsMargins(0, 0, 0, 0);
    adcLayout->addWidget(Result(adcResults, "0", "currentOffset"), 0, 0);
    adcLayout->addWidget(Result(adcResults, "0", "currentGain"), 0, 1);
    adcLayout->addWidget(Result(adcResults, "0", "potentialOffset"), 1, 0);
    adcLayout->addWidget(Result(adcResults, "0", "potentialGain"), 1, 1);
    grid->addWidget(adcResults, 7, 1, 1, 2);
    layout->addWidget(fastScan, 0, 0, 2, 1);

    auto* hires = new QGroupBox("ADC hires", this);
    auto* hgrid = new QGridLayout(hires);
    QLineEdit* chX = ReadOnlyEdit(hires, "Ch X");
    QLineEdit* chY = ReadOnlyEdit(hires, "Ch Y");
    QLabel* hexX = Result(hires, "000000", "hexX");
    QLabel* hexY = Result(hires, "000000", "hexY");
    QLabel* voltsX = Result(hires, "0.000 V", "voltsX");
    QLabel* voltsY = Result(hires, "0.000 V", "voltsY");
    hgrid->addWidget(new QLabel("Ch X", hires), 0, 0);
    hgrid->addWidget(chX, 0, 1);
    hgrid->addWidget(hexX, 0, 2);
    hgrid->addWidget(voltsX, 0, 3);
    hgrid->addWidget(new QLabel("Ch Y", hires), 1, 0);
    hgrid->addWidget(chY, 1, 1);
    hgrid->addWidget(hexY, 1, 2);
    hgrid->addWidget(voltsY, 1, 3);
    auto* readHires = AddButton(hires, "Read ADC", [=, this] {
        kit_.Run([=](ServiceChannel& c) {
            // Both channels come from one call, so the fields for X and Y belong to the same
            // reading, and an exception in it leaves all six unchanged.
            const HiresChannels read = ReadHiresAdc(c);
            chX->setText(QString::number(read.x.code));
            hexX->setText(Text(read.x.hex));
            voltsX->setText(Text(HiresVoltsText(read.x)));
            chY->setText(QString::number(read.y.code));
            hexY->setText(Text(read.y.hex));
            voltsY->setText(Text(HiresVoltsText(read.y)));
        });
    });
    // The caption "Read ADC" appears twice on this tab; the object name tells this button from the
    // one in the "FastScan" box.
    readHires->setObjectName("readHires");
    hgrid->addWidget(readHires, 2, 0);
    layout->addWidget(hires, 0, 1);

    auto* testing = new QGroupBox("hires testing", this);
    auto* tgrid = new QHBoxLayout(testing);
    QLabel* bytes = Result(testing, "000000000000", "hiresBytes");
    tgrid->addWidget(AddButton(testing, "get 6 bytes from 33Eh", [=, this] {
        // The placeholder of twelve zeros has the length of six bytes written as two hexadecimal
        // digits each.
        kit_.Run([=](ServiceChannel& c) { bytes->setText(Text(ReadHiresTestBytes(c))); });
    }));
    tgrid->addWidget(bytes);
    layout->addWidget(testing, 1, 1);
    // Row 2 and column 2 are empty and take up the spare room, which keeps the boxes together at
    // the top left when the tab grows.
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(2, 1);
}

void FastScanTab::DacCalibrationClick() {
    kit_.Run([this](ServiceChannel& c) {
        // The result is optional. When there is none, the labels keep the codes of the last
        // successful calibration.
        if (const auto result = CalibrateFastScanDac(c)) {
            ResultLabel("dacGainCode")->setText(QString::number(result->gainCode));
            ResultLabel("acZeroCode")->setText(QString::number(result->zeroCode));
        }
    });
}

void FastScanTab::AdcCalibrationClick() {
    kit_.Run([this](ServiceChannel& c) {
        if (const auto result = CalibrateFastScanAdc(c, clock_)) {
            const auto labels = result->Labels();
            // The names must stand in the order in which Labels() returns its texts, since the two
            // are matched by index. The loop runs to the number of labels, so a fifth label would
            // need a fifth name here to avoid reading past the array.
            const char* names[] = {"currentOffset", "currentGain", "potentialOffset",
                                   "potentialGain"};
            for (std::size_t i = 0; i < labels.size(); ++i)
                ResultLabel(names[i])->setText(Text(labels[i]));
        }
    });
}

// Runs the DAC calibration first and the ADC calibration after it, each in its own kit_.Run. A DAC
// calibration that returns no result does not keep the ADC calibration from starting.
void FastScanTab::CalibrateFastScan() {
    DacCalibrationClick();
    AdcCalibrationClick();
}

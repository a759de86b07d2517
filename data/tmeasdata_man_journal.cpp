#include <exception>
#include <functional>
#include <string>

#include "data/kxresultlist.h"
#include "data/run_journal.h"
#include "data/tmeasdata_man.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

void Tmeasdata_man::BeginJournal() {
    // A journal a run left open (it never reached its end) stays on disk for the next start.
    journal_.reset();
    if (currentLine_ == nullptr) return;
    TkxResultlist& list = List();
    try {
        journal_ = std::make_unique<RunJournal>(list.SaveFolder(), channelIndex_, StartedImage());
        journalScaleKey_.reset();
    } catch (const std::exception& e) {
        journal_.reset();
        TellJournalLost(e.what());
    }
}

std::string Tmeasdata_man::StartedImage() {
    std::string image;
    // Streaming marks the result saved; it is not.
    const bool saved = currentLine_->Saved;
    List().DataRecord.SaveToStream(image, *currentLine_);
    currentLine_->Saved = saved;
    return image;
}

void Tmeasdata_man::JournalNextResult() {
    if (!journal_) return;
    // Without its image (left empty) the result comes back under the run's first one.
    std::string image;
    try {
        image = StartedImage();
    } catch (const std::exception&) {
    }
    journal_->StartResult(image);
}

void Tmeasdata_man::FlushJournal(bool wait) {
    WithJournal([wait](RunJournal& journal) {
        journal.Flush();
        if (wait) journal.WaitWritten();
    });
}

void Tmeasdata_man::JournalPollEnded() {
    WithJournal([this](RunJournal& journal) { journal.PollEnded(clock_.TickCount()); });
}

void Tmeasdata_man::WithJournal(const std::function<void(RunJournal&)>& write) {
    if (!journal_) return;
    try {
        write(*journal_);
    } catch (const std::exception& e) {
        // The given-up journal stays held: the save at the run's end removes it with the rest.
        TellJournalLost(e.what());
    }
}

void Tmeasdata_man::EndJournal(bool saved) {
    FlushJournal();
    if (!journal_) return;
    try {
        if (saved) journal_->Remove();
    } catch (const std::exception& e) {
        // The data file is saved; a journal left over is recovered once more at the next start.
        if (resultList_ != nullptr && resultList_->Messages != nullptr)
            resultList_->Messages->ShowMessage(platform::MessageKind::Warning, e.what());
    }
    journal_.reset();
}

void Tmeasdata_man::TellJournalLost(const std::string& why) {
    if (resultList_ == nullptr || resultList_->Messages == nullptr) return;
    resultList_->Messages->ShowMessage(platform::MessageKind::Warning,
                                       "The run on channel " + platform::IntToStr(channelIndex_) +
                                           " goes on without its journal: " + why +
                                           ". Should the program end before the run is saved, "
                                           "the points measured from now on are lost.");
}

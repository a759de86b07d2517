#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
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
    electrodeJournals_.clear();
    if (currentLine_ == nullptr) return;
    TkxResultlist& list = List();
    try {
        journal_ = std::make_unique<RunJournal>(list.SaveFolder(), channelIndex_,
                                                StartedImage(*currentLine_));
        journalScaleKey_.reset();
    } catch (const std::exception& e) {
        journal_.reset();
        TellJournalLost(e.what());
    }
}

std::string Tmeasdata_man::StartedImage(TD_result& result) {
    std::string image;
    // Streaming marks the result saved; it is not.
    const bool saved = result.Saved;
    List().DataRecord.SaveToStream(image, result);
    result.Saved = saved;
    return image;
}

void Tmeasdata_man::JournalNextResult() {
    if (!journal_) return;
    // Without its image (left empty) the result comes back under the run's first one.
    std::string image;
    try {
        image = StartedImage(*currentLine_);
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
    // A full disk fails every journal of a run at once: the user is told of the first.
    std::string failure;
    const auto writeTo = [&](RunJournal& journal) {
        try {
            write(journal);
        } catch (const std::exception& e) {
            // The given-up journal stays held: the save at the run's end removes it.
            if (failure.empty()) failure = e.what();
        }
    };
    writeTo(*journal_);
    for (const std::unique_ptr<RunJournal>& journal : electrodeJournals_) writeTo(*journal);
    if (!failure.empty()) TellJournalLost(failure);
}

void Tmeasdata_man::EndJournal(bool saved) {
    FlushJournal();
    if (!journal_) return;
    if (saved) {
        // The data file is saved; a journal left over is recovered once more at the next start.
        const auto remove = [&](RunJournal& journal) {
            try {
                journal.Remove();
            } catch (const std::exception& e) {
                if (resultList_ != nullptr && resultList_->Messages != nullptr)
                    resultList_->Messages->ShowMessage(platform::MessageKind::Warning, e.what());
            }
        };
        remove(*journal_);
        for (const std::unique_ptr<RunJournal>& journal : electrodeJournals_) remove(*journal);
    }
    journal_.reset();
    electrodeJournals_.clear();
}

void Tmeasdata_man::JournalElectrodes(TkxResultlist& list, std::int32_t electrodes) {
    if (!journal_) return;
    try {
        for (auto i = static_cast<std::int32_t>(electrodeJournals_.size()) + 1; i <= electrodes;
             ++i)
            electrodeJournals_.push_back(std::make_unique<RunJournal>(
                list.SaveFolder(), channelIndex_, StartedImage(list.GetResult(i))));
    } catch (const std::exception& e) {
        // Electrodes without a journal would pass for a run kept whole: the run goes on
        // without any.
        const auto removeQuietly = [](RunJournal& journal) {
            try {
                journal.Remove();
            } catch (const std::exception&) {
            }
        };
        for (const std::unique_ptr<RunJournal>& journal : electrodeJournals_)
            removeQuietly(*journal);
        removeQuietly(*journal_);
        electrodeJournals_.clear();
        journal_.reset();
        TellJournalLost(e.what());
        return;
    }
    for (std::int32_t i = 1; i <= electrodes; ++i) {
        const TD_result& result = list.GetResult(i);
        const std::int32_t row = result.Count();
        electrodeJournals_[static_cast<std::size_t>(i - 1)]->AddPoint(
            result.Get(1, row), result.Get(2, row), result.Get(3, row));
    }
}

void Tmeasdata_man::TellJournalLost(const std::string& why) {
    if (resultList_ == nullptr || resultList_->Messages == nullptr) return;
    resultList_->Messages->ShowMessage(platform::MessageKind::Warning,
                                       "The run on channel " + platform::IntToStr(channelIndex_) +
                                           " goes on without its journal: " + why +
                                           ". Should the program end before the run is saved, "
                                           "the points measured from now on are lost.");
}

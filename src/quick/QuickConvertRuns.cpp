#include "quick/QuickConvertModel.h"

#include "app/Preferences.h"
#include "app/Usage.h"
#include "platform/FileManager.h"
#include "platform/FinderSelection.h"
#include "platform/Platform.h"
#include "platform/Previewer.h"
#include "platform/Sounds.h"
#include "platform/Trash.h"
#include "quick/QuickRun.h"
#include "ui/Background.h"

#include <QPointer>
#include <QTimer>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

constexpr int selectResultsDelayMs = 450;
constexpr int autoCloseDelayMs = 2600;
constexpr int hoverRecheckMs = 300;
constexpr int undoCloseDelayMs = 1300;

void play(SystemSound sound)
{
    Platform::instance().sounds().play(sound);
}

bool isDone(const QuickConvertModel::Phase& phase)
{
    return std::holds_alternative<QuickConvertModel::Done>(phase);
}

} // namespace

/// One conversion run: what it works on, taken when it starts, and what it has gathered so far.
struct QuickConvertModel::Run {
    Choice choice;
    std::vector<FileItem> files;
    ConvertOptions options;
    /// The showing the run was started in; a run never writes into a later showing.
    int showID = 0;
    std::vector<fs::path> results;
    std::optional<std::string> firstError;
};

// ---- Runs ----

bool QuickConvertModel::isCurrent(const Run& run) const
{
    return run.showID == m_showID;
}

void QuickConvertModel::convert(const Choice& choice)
{
    if (!std::holds_alternative<Choosing>(m_phase))
        return;
    if (const auto group = choice.toolGroup()) {
        openGroup(*group);
        return;
    }
    setPhase(Working{0});
    setLastChoice(choice);
    // A tool picked inside a group is remembered as its group.
    if (const auto kind = favoriteKind())
        Preferences::shared().setFavorite(
            *kind, QString::fromStdString(m_subGroup ? Choice::group(*m_subGroup).id() : choice.id()));

    const auto run =
        std::make_shared<Run>(Run{choice, m_files, Preferences::shared().convertOptions(), m_showID, {}, std::nullopt});
    if (choice.isMerge())
        runMerge(run);
    else
        runFile(run, 0);
}

void QuickConvertModel::runFile(const std::shared_ptr<Run>& run, std::size_t index)
{
    const std::size_t count = run->files.size();
    if (index >= count) {
        if (isCurrent(*run))
            setStep(static_cast<int>(count));
        finishRun(run);
        return;
    }
    if (isCurrent(*run))
        setStep(static_cast<int>(index));

    const QPointer<QuickConvertModel> self(this);
    const int showID = run->showID;
    const double n = static_cast<double>(count);
    const Progress progress = [self, showID, index, n](double p) {
        // Reports come from any thread and may land after the file is done: only a running phase of the same
        // showing takes them.
        Background::post(self, [showID, value = (static_cast<double>(index) + p) / n](QuickConvertModel& model) {
            if (model.m_showID == showID && std::holds_alternative<Working>(model.m_phase))
                model.setPhase(Working{value});
        });
    };
    Background::run(
        this,
        [progress, choice = run->choice, file = run->files[index], options = run->options] {
            return QuickRun::work(choice, file, options, progress);
        },
        [run, index](QuickConvertModel& model, QuickRun::Outcome outcome) {
            if (outcome.error) {
                if (!run->firstError)
                    run->firstError = outcome.error;
            } else {
                run->results.insert(run->results.end(), outcome.results.begin(), outcome.results.end());
                Usage::shared().record(QuickRun::usageAction(run->choice, run->files[index].kind));
            }
            model.fileFinished(run, index);
        });
}

void QuickConvertModel::fileFinished(const std::shared_ptr<Run>& run, std::size_t index)
{
    if (isCurrent(*run))
        setPhase(Working{static_cast<double>(index + 1) / static_cast<double>(run->files.size())});
    runFile(run, index + 1);
}

void QuickConvertModel::runMerge(const std::shared_ptr<Run>& run)
{
    std::vector<fs::path> urls;
    for (const FileItem& file : run->files)
        urls.push_back(file.url);
    Background::run(
        this, [urls, choice = run->choice, options = run->options] { return QuickRun::merge(choice, urls, options); },
        [run](QuickConvertModel& model, QuickRun::Outcome outcome) {
            if (outcome.error) {
                run->firstError = outcome.error;
            } else {
                run->results = outcome.results;
                Usage::shared().record(QuickRun::usageAction(run->choice, FileKind::unsupported));
            }
            if (model.isCurrent(*run))
                model.setStep(static_cast<int>(run->files.size()));
            model.finishRun(run);
        });
}

void QuickConvertModel::finishRun(const std::shared_ptr<Run>& run)
{
    // A later showing owns the panel now; the written files stay where they are and the new showing is left
    // alone.
    if (!isCurrent(*run))
        return;
    // A partial success counts as success: the error is dropped once anything was written.
    if (!run->results.empty() || !run->firstError) {
        const std::vector<fs::path> results = run->results;
        setPhase(Done{results});
        play(SystemSound::glass);
        if (Preferences::shared().selectResults())
            QTimer::singleShot(selectResultsDelayMs, this, [results] { FinderSelection::select(results); });
        scheduleAutoClose(m_showID, autoCloseDelayMs);
    } else {
        setPhase(Failed{*run->firstError});
        play(SystemSound::basso);
    }
}

void QuickConvertModel::scheduleAutoClose(int showID, int delayMs)
{
    // Precise: a coarse timer of this length may fire up to 5 % early.
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, showID] {
        if (m_hovering) {
            scheduleAutoClose(showID, hoverRecheckMs);
            return;
        }
        if (m_showID == showID && isDone(m_phase))
            requestClose();
    });
}

void QuickConvertModel::undo(const std::vector<fs::path>& results)
{
    // The panel does not wait for the trash, and a file that cannot be trashed is not reported.
    Platform::instance().trash().moveToTrash(results);
    setPhase(Undone{});
    play(SystemSound::pop);
    QTimer::singleShot(undoCloseDelayMs, Qt::PreciseTimer, this, [this, showID = m_showID] {
        if (m_showID == showID && std::holds_alternative<Undone>(m_phase))
            requestClose();
    });
}

void QuickConvertModel::preview(const std::vector<fs::path>& results)
{
    Platform::instance().previewer().preview(results);
}

void QuickConvertModel::reveal(const std::vector<fs::path>& results, const CloseAction& close)
{
    // Best effort: a file manager that does not answer is not reported.
    Platform::instance().fileManager().showItems(results);
    if (close)
        close();
}

void QuickConvertModel::requestClose()
{
    if (m_closeAction)
        m_closeAction();
}

} // namespace morphlane

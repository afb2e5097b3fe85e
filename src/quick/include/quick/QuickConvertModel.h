#pragma once

#include "engine/FileItem.h"
#include "engine/Tool.h"
#include "engine/Tools.h"
#include "quick/QuickChoice.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QKeyEvent;

namespace morphlane {

/// The state behind the quick panel: the files it was opened on, the choices they share, the selection, the
/// phase of a run and the problem message shown instead of the ring. Lives on the GUI thread; every published
/// field has its own change signal.
class QuickConvertModel final : public QObject {
    Q_OBJECT

public:
    using Choice = QuickChoice;
    using CloseAction = std::function<void()>;

    /// Why the panel shows a one-line message instead of the ring.
    enum class Problem { noSelection, notAllowed, unsupported, mixed, needsAccessibility, ready };

    struct Working {
        /// Overall progress of the run, 0 to 1.
        double progress = 0;
        bool operator==(const Working&) const = default;
    };
    struct Done {
        /// Every file the run wrote, possibly none.
        std::vector<std::filesystem::path> results;
        bool operator==(const Done&) const = default;
    };
    struct Failed {
        /// The first error's sentence.
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct Choosing {
        bool operator==(const Choosing&) const = default;
    };
    struct Undone {
        bool operator==(const Undone&) const = default;
    };
    using Phase = std::variant<Working, Done, Failed, Choosing, Undone>;

    explicit QuickConvertModel(QObject* parent = nullptr);
    ~QuickConvertModel() override;
    QuickConvertModel(const QuickConvertModel&) = delete;
    QuickConvertModel& operator=(const QuickConvertModel&) = delete;

    // Published state.
    const std::vector<FileItem>& files() const { return m_files; }
    const std::vector<Choice>& choices() const { return m_choices; }
    int selected() const { return m_selected; }
    /// Sets the highlighted choice; a move while choosing gives the selection feedback.
    void setSelected(int index);
    /// Index of the file being converted; the file count once a run has finished.
    int step() const { return m_step; }
    const Phase& phase() const { return m_phase; }
    std::optional<Problem> problem() const { return m_problem; }
    /// Whether the pointer rests on the panel; written by the views.
    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);
    /// The choice of the run started last.
    const std::optional<Choice>& lastChoice() const { return m_lastChoice; }
    /// Grows by one with every load.
    int showID() const { return m_showID; }
    /// The tool group whose ring is open.
    std::optional<ToolGroup> subGroup() const { return m_subGroup; }

    /// Upright pixel size of the single selected image, else nothing. Read in the thread pool after a load
    /// (`imageSizeChanged` when it arrives); an image shown again with the same byte size has it at once.
    std::optional<PixelSize> imageSize() const { return m_imageSize; }
    /// The choice at `selected`, or nothing when the index lies outside `choices`.
    std::optional<Choice> current() const;
    /// The hub's colour: white with a problem; the current choice's colour while choosing, the last run's
    /// choice's colour otherwise; white when there is no such choice.
    Rgb accent() const;

    /// Rebuilds the model for a new showing of the panel on `urls` (in order), with `problem` shown instead of
    /// the ring when given.
    void load(const std::vector<std::filesystem::path>& urls, std::optional<Problem> problem = std::nullopt);
    /// Shows the tools of `group` on the ring.
    void openGroup(ToolGroup group);
    /// Returns to the main choices with the closed group's entry selected.
    void closeGroup();

    /// Starts a run with `choice` over every file (a group choice opens that group instead). Does nothing
    /// unless the panel is choosing. Returns at once; the run goes on in the thread pool, one file after
    /// another, and reports on the GUI thread.
    void convert(const Choice& choice);

    /// Shows `results` in the file manager, then calls `close`.
    void reveal(const std::vector<std::filesystem::path>& results, const CloseAction& close);

    /// Handles a key press aimed at the panel; answers whether the key was used (a used key is swallowed).
    bool handleKey(const QKeyEvent& event, const CloseAction& close);

    /// What closes the panel after a successful run and after an undo. Nothing is called while it is empty.
    void setCloseAction(CloseAction close) { m_closeAction = std::move(close); }

Q_SIGNALS:
    void filesChanged();
    void choicesChanged();
    void selectedChanged();
    void stepChanged();
    void phaseChanged();
    void problemChanged();
    void hoveringChanged();
    void lastChoiceChanged();
    void showIDChanged();
    void subGroupChanged();
    void imageSizeChanged();

private:
    // Tests put the model into a phase without running the engine.
    friend struct QuickModelTestAccess;
    struct Run;

    void setFiles(std::vector<FileItem> files);
    void setChoices(std::vector<Choice> choices);
    void setSelectedQuietly(int index);
    void setStep(int step);
    void setPhase(Phase phase);
    void setProblem(std::optional<Problem> problem);
    void setLastChoice(std::optional<Choice> choice);
    void setSubGroup(std::optional<ToolGroup> group);

    std::vector<Choice> buildChoices() const;
    void preselect();
    void readImageSize();
    std::optional<FileKind> favoriteKind() const;

    bool isCurrent(const Run& run) const;
    void runFile(const std::shared_ptr<Run>& run, std::size_t index);
    void fileFinished(const std::shared_ptr<Run>& run, std::size_t index);
    void runMerge(const std::shared_ptr<Run>& run);
    void finishRun(const std::shared_ptr<Run>& run);
    void scheduleAutoClose(int showID, int delayMs);
    void undo(const std::vector<std::filesystem::path>& results);
    void preview(const std::vector<std::filesystem::path>& results);
    void requestClose();

    std::vector<FileItem> m_files;
    std::vector<Choice> m_choices;
    int m_selected = 0;
    bool m_quietSelection = false;
    int m_step = 0;
    Phase m_phase = Choosing{};
    std::optional<Problem> m_problem;
    bool m_hovering = false;
    std::optional<Choice> m_lastChoice;
    int m_showID = 0;
    std::optional<ToolGroup> m_subGroup;
    std::vector<Choice> m_mainChoices;
    std::optional<PixelSize> m_imageSize;
    /// The last size read, with the file and its byte size when it was read.
    struct SizeRead {
        std::filesystem::path file;
        std::int64_t bytes = 0;
        std::optional<PixelSize> size;
    };
    std::optional<SizeRead> m_sizeRead;
    CloseAction m_closeAction;
};

} // namespace morphlane

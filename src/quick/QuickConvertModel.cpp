#include "quick/QuickConvertModel.h"

#include "app/Preferences.h"
#include "app/Shortcut.h"
#include "engine/Compressor.h"
#include "engine/Tools.h"
#include "platform/Haptics.h"
#include "platform/Keyboard.h"
#include "platform/LatencyTrace.h"
#include "platform/Platform.h"
#include "ui/Background.h"
#include "ui/PictureReader.h"

#include <QKeyEvent>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

constexpr Rgb white{1, 1, 1};

void performHaptic(HapticPattern pattern)
{
    Platform::instance().haptics().perform(pattern);
}

bool allOfKind(const std::vector<FileItem>& files, FileKind kind)
{
    return std::all_of(files.begin(), files.end(), [kind](const FileItem& f) { return f.kind == kind; });
}

} // namespace

QuickConvertModel::QuickConvertModel(QObject* parent)
    : QObject(parent)
{
}

QuickConvertModel::~QuickConvertModel() = default;

// ---- Published fields ----

void QuickConvertModel::setFiles(std::vector<FileItem> files)
{
    m_files = std::move(files);
    Q_EMIT filesChanged();
}

void QuickConvertModel::setChoices(std::vector<Choice> choices)
{
    if (choices == m_choices)
        return;
    m_choices = std::move(choices);
    Q_EMIT choicesChanged();
}

void QuickConvertModel::setSelected(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    if (!m_quietSelection && std::holds_alternative<Choosing>(m_phase))
        performHaptic(HapticPattern::alignment);
    Q_EMIT selectedChanged();
}

void QuickConvertModel::setSelectedQuietly(int index)
{
    const bool wasQuiet = m_quietSelection;
    m_quietSelection = true;
    setSelected(index);
    m_quietSelection = wasQuiet;
}

void QuickConvertModel::setStep(int step)
{
    if (step == m_step)
        return;
    m_step = step;
    Q_EMIT stepChanged();
}

void QuickConvertModel::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = std::move(phase);
    Q_EMIT phaseChanged();
}

void QuickConvertModel::setProblem(std::optional<Problem> problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    Q_EMIT problemChanged();
}

void QuickConvertModel::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    Q_EMIT hoveringChanged();
}

void QuickConvertModel::setLastChoice(std::optional<Choice> choice)
{
    if (choice == m_lastChoice)
        return;
    m_lastChoice = std::move(choice);
    Q_EMIT lastChoiceChanged();
}

void QuickConvertModel::setSubGroup(std::optional<ToolGroup> group)
{
    if (group == m_subGroup)
        return;
    m_subGroup = group;
    Q_EMIT subGroupChanged();
}

std::optional<QuickConvertModel::Choice> QuickConvertModel::current() const
{
    if (m_selected < 0 || m_selected >= static_cast<int>(m_choices.size()))
        return std::nullopt;
    return m_choices[static_cast<std::size_t>(m_selected)];
}

Rgb QuickConvertModel::accent() const
{
    if (m_problem)
        return white;
    const auto choice = std::holds_alternative<Choosing>(m_phase) ? current() : m_lastChoice;
    return choice ? choice->color() : white;
}

// ---- Loading ----

void QuickConvertModel::load(const std::vector<fs::path>& urls, std::optional<Problem> problem)
{
    m_quietSelection = true;
    std::vector<FileItem> items = FileItem::makeAll(urls);
    LatencyTrace::mark("load: files classified");
    setFiles(std::move(items));
    LatencyTrace::mark("load: files set");
    ++m_showID;
    Q_EMIT showIDChanged();

    setPhase(Choosing{});
    setStep(0);
    setSelected(0);
    setSubGroup(std::nullopt);
    m_imageSize.reset();
    setProblem(problem);
    setChoices({});
    LatencyTrace::mark("load: phase set");

    if (!problem) {
        std::vector<FileItem> offered;
        std::copy_if(m_files.begin(), m_files.end(), std::back_inserter(offered),
                     [](const FileItem& f) { return !f.targets.empty(); });
        if (offered.empty()) {
            setProblem(Problem::unsupported);
        } else {
            if (offered.size() != m_files.size())
                setFiles(std::move(offered));
            auto choices = buildChoices();
            if (choices.empty()) {
                setProblem(Problem::mixed);
            } else {
                // Known before the choices are announced when it was read before: their observers (the hint)
                // read it at once.
                if (m_files.size() == 1 && m_files.front().kind == FileKind::image)
                    readImageSize();
                LatencyTrace::mark("load: image size asked for");
                m_mainChoices = choices;
                setChoices(std::move(choices));
                LatencyTrace::mark("load: choices set");
                preselect();
            }
        }
    }
    m_quietSelection = false;
}

void QuickConvertModel::readImageSize()
{
    // The header is read in the thread pool: the file may sit on a slow or hung disk.
    const FileItem& file = m_files.front();
    if (m_sizeRead && m_sizeRead->file == file.url && m_sizeRead->bytes == file.size)
        m_imageSize = m_sizeRead->size;
    Background::run(
        this, [url = file.url] { return PictureReader::uprightSize(url); },
        [url = file.url, bytes = file.size](QuickConvertModel& model, std::optional<PixelSize> size) {
            model.m_sizeRead = SizeRead{url, bytes, size};
            // Only while that image alone is shown.
            if (model.m_files.size() != 1 || model.m_files.front().url != url || model.m_imageSize == size)
                return;
            model.m_imageSize = size;
            Q_EMIT model.imageSizeChanged();
        });
}

std::vector<QuickConvertModel::Choice> QuickConvertModel::buildChoices() const
{
    std::vector<Choice> choices;
    const FileItem& first = m_files.front();
    std::set<OutputFormat> common(first.targets.begin(), first.targets.end());
    for (const FileItem& file : m_files) {
        const std::set<OutputFormat> own(file.targets.begin(), file.targets.end());
        std::erase_if(common, [&own](OutputFormat f) { return !own.count(f); });
    }
    for (OutputFormat target : first.targets)
        if (common.count(target))
            choices.push_back(Choice::format(target));

    const bool images = allOfKind(m_files, FileKind::image);
    const bool pdfs = allOfKind(m_files, FileKind::pdf);
    if (m_files.size() >= 2 && images)
        choices.push_back(Choice::combinedPDF());
    if (m_files.size() >= 2 && pdfs)
        choices.push_back(Choice::mergePDF());
    if (std::all_of(m_files.begin(), m_files.end(),
                    [](const FileItem& f) { return Compressor::canShrink(f.url, f.kind); }))
        choices.push_back(Choice::shrink());
    if (images) {
        choices.push_back(Choice::group(ToolGroup::crop));
        choices.push_back(Choice::group(ToolGroup::resize));
        choices.push_back(Choice::group(ToolGroup::rotate));
    } else if (pdfs) {
        choices.push_back(Choice::group(ToolGroup::rotate));
    } else if (allOfKind(m_files, FileKind::video)) {
        choices.push_back(Choice::tool(Tool::mute()));
    }
    return choices;
}

std::optional<FileKind> QuickConvertModel::favoriteKind() const
{
    if (m_files.empty())
        return std::nullopt;
    const FileKind kind = m_files.front().kind;
    if (!allOfKind(m_files, kind))
        return std::nullopt;
    return kind;
}

void QuickConvertModel::preselect()
{
    if (const auto kind = favoriteKind()) {
        if (const auto stored = Preferences::shared().favorite(*kind)) {
            const std::string id = stored->toStdString();
            const auto it =
                std::find_if(m_choices.begin(), m_choices.end(), [&id](const Choice& c) { return c.id() == id; });
            if (it != m_choices.end()) {
                setSelectedQuietly(static_cast<int>(it - m_choices.begin()));
                return;
            }
        }
    }
    if (m_files.size() == 1 && m_files.front().target) {
        const auto it = std::find(m_choices.begin(), m_choices.end(), Choice::format(*m_files.front().target));
        if (it != m_choices.end())
            setSelectedQuietly(static_cast<int>(it - m_choices.begin()));
    }
}

// ---- Tool groups ----

void QuickConvertModel::openGroup(ToolGroup group)
{
    m_quietSelection = true;
    setSubGroup(group);
    std::vector<Choice> tools;
    switch (group) {
    case ToolGroup::crop:
        for (CropAspect aspect : allCropAspects)
            tools.push_back(Choice::tool(Tool::crop(aspect)));
        break;
    case ToolGroup::resize:
        for (ResizeTarget target : allResizeTargets)
            tools.push_back(Choice::tool(Tool::resize(target)));
        break;
    case ToolGroup::rotate:
        for (RotateOp op : allRotateOps)
            if (op != RotateOp::flip || allOfKind(m_files, FileKind::image))
                tools.push_back(Choice::tool(Tool::rotate(op)));
        break;
    }
    setChoices(std::move(tools));
    setSelected(0);
    m_quietSelection = false;
    performHaptic(HapticPattern::levelChange);
}

void QuickConvertModel::closeGroup()
{
    if (!m_subGroup)
        return;
    m_quietSelection = true;
    const ToolGroup group = *m_subGroup;
    setSubGroup(std::nullopt);
    setChoices(m_mainChoices);
    const auto it = std::find(m_choices.begin(), m_choices.end(), Choice::group(group));
    setSelected(it == m_choices.end() ? 0 : static_cast<int>(it - m_choices.begin()));
    m_quietSelection = false;
}

// ---- Keys ----

namespace {

// A decimal integer: an optional sign followed by digits only.
std::optional<long long> decimalInteger(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

} // namespace

bool QuickConvertModel::handleKey(const QKeyEvent& event, const CloseAction& close)
{
    const auto callClose = [&close] {
        if (close)
            close();
    };
    const std::optional<int> code = Shortcut::keyCodeOf(event);

    if (const auto* done = std::get_if<Done>(&m_phase)) {
        const std::vector<fs::path> results = done->results;
        if (code == Keyboard::zKeyCode && event.modifiers().testFlag(Qt::ControlModifier)) {
            undo(results);
            return true;
        }
        if (code == Keyboard::spaceKeyCode) {
            preview(results);
            callClose();
            return true;
        }
    }

    const bool choosing = std::holds_alternative<Choosing>(m_phase);
    const int n = static_cast<int>(m_choices.size());
    if (code == Keyboard::returnKeyCode || code == Keyboard::keypadEnterKeyCode) {
        if (const auto* done = std::get_if<Done>(&m_phase))
            reveal(std::vector<fs::path>(done->results), close);
        else if (choosing && n > 0 && current())
            convert(*current());
        return true;
    }
    if (code == Keyboard::tabKeyCode || code == Keyboard::rightArrowKeyCode || code == Keyboard::leftArrowKeyCode) {
        if (choosing && n > 0)
            setSelected(code == Keyboard::leftArrowKeyCode ? (m_selected + n - 1) % n : (m_selected + 1) % n);
        return true;
    }
    if (code == Keyboard::escapeKeyCode) {
        if (choosing && m_subGroup)
            closeGroup();
        else if (!std::holds_alternative<Working>(m_phase))
            callClose();
        return true;
    }
    if (!choosing)
        return false;
    const auto k = decimalInteger(Shortcut::charactersIgnoringModifiers(event));
    if (!k || *k < 1 || *k > n)
        return false;
    setSelected(static_cast<int>(*k - 1));
    convert(m_choices[static_cast<std::size_t>(*k - 1)]);
    return true;
}

} // namespace morphlane

// Compiled here so that programs which link the UI library without the quick panel do not pull it in.

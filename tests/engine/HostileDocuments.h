#pragma once
// Small documents that once kept one conversion busy for many seconds or took gigabytes: their recipes, for
// the tests (which check what comes out) and the benchmark (which times them).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace morphlane::test {

struct HostileDocument {
    std::string name;   // file name, extension included
    std::string recipe; // what it holds, for reports
    bool refused;       // whether reading it must fail with "Couldn't read this document"
    std::function<void(const std::filesystem::path&)> write;
};

/// A DOCX of `depth` tables, each in the first cell of the one around it; the innermost cell says "deep".
void writeNestedTables(const std::filesystem::path& file, int depth);

/// Every hostile document, in a fixed order. Writing one throws std::runtime_error on a library failure.
const std::vector<HostileDocument>& hostileDocuments();

/// The hostile document named `name`; throws std::out_of_range when there is none.
const HostileDocument& hostileDocument(const std::string& name);

} // namespace morphlane::test

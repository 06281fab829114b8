/*
 * Turns a finished Conversion into the BatchOutcome that a row of the batch table keeps, then
 * derives that row's reason, redirect and count columns and the address lists taken from selected
 * rows. OutcomeOf is the only place where the kept entries are capped; every other function reads
 * the outcome only.
 */
#include "shell/batch/batch_rows.h"

#include <QUrl>
#include <functional>
#include <utility>

#include "extract/download_address.h"
#include "shell/controls/qt_text.h"
#include "shell/controls/visible_controls.h"
#include "shell/conversion/failure_wording.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kMoreEntries = u"+"_s;

}  // namespace

BatchOutcome OutcomeOf(Conversion conversion) {
  // The failure, HTTP status, reason and final address are kept even for a failed conversion, so
  // the row can say why it failed and where it ended.
  BatchOutcome outcome;
  outcome.failure = conversion.failure;
  outcome.http_status = conversion.http_status;
  outcome.reason_detail = DescribeFailure(conversion);
  outcome.final_address = std::move(conversion.final_address);
  if (!conversion.ok()) return outcome;
  outcome.address = std::move(conversion.first.address);
  outcome.entry_count = conversion.entries.size();
  outcome.entries_truncated = conversion.entries_truncated;
  std::size_t kept_bytes = 0;
  for (ListEntry& entry : conversion.entries) {
    const std::size_t size = entry.address.bytes().size();
    // The first address is always kept and not counted; each later one is kept while the running
    // total stays within kMaxKeptEntryBytes. Were the limit 100, sizes 80, 70, 40 keep 80 and 70
    // (total 70) and stop at 40, since 110 exceeds it, marking the list truncated.
    if (!outcome.addresses.empty() && kept_bytes + size > kMaxKeptEntryBytes) {
      outcome.entries_truncated = true;
      break;
    }
    if (!outcome.addresses.empty()) kept_bytes += size;
    outcome.addresses.push_back(std::move(entry.address));
  }
  return outcome;
}

QString ReasonOf(const BatchOutcome& outcome) {
  return ShortFailureReason(outcome.failure, outcome.http_status);
}

bool AwaitsConversion(const BatchOutcome& outcome) {
  // Cancelled, unanswered and broken-off conversions still await a conversion, since another try
  // may succeed; every other failure, and success, is final.
  switch (outcome.failure) {
    case ConversionFailure::kCancelled:
    case ConversionFailure::kNoResponse:
    case ConversionFailure::kBrokeOff:
      return true;
    case ConversionFailure::kNone:
    case ConversionFailure::kUnsupportedAddress:
    case ConversionFailure::kRedirectFailed:
    case ConversionFailure::kNoList:
    case ConversionFailure::kListNotClosed:
    case ConversionFailure::kEmptyEntry:
    case ConversionFailure::kEntryTooLong:
      return false;
  }
  return false;
}

bool HadNoList(const BatchOutcome& outcome) {
  return outcome.failure == ConversionFailure::kNoList;
}

QString RedirectedHost(const BatchOutcome& outcome, const Text& page) {
  // Empty without a final address or when it stays on the page's host; a page on a.example that
  // ended on b.example gives b.example.
  if (outcome.final_address.empty()) return {};
  const QString final_host = QUrl(QString::fromStdString(outcome.final_address)).host();
  if (final_host.isEmpty() || final_host == TextToUrl(page).host()) return {};
  return Displayable(final_host);
}

QString EntryCountOf(const BatchOutcome& outcome) {
  QString column;
  // Blank for a single entry; 3 entries give 3, and 12 entries with the rest cut off give 12+. The
  // via-browser mark follows after a space, or stands alone when the count is blank.
  if (outcome.entry_count >= 2 || outcome.entries_truncated) {
    column = QString::number(outcome.entry_count) +
             (outcome.entries_truncated ? kMoreEntries : QString());
  }
  if (!outcome.via_browser) return column;
  const QString mark = QString::fromUtf8(kViaBrowserMark);
  return column.isEmpty() ? mark : column + u' ' + mark;
}

void ForEachAddress(const std::vector<BatchOutcome>& outcomes, const std::vector<std::size_t>& rows,
                    bool every_entry,
                    const std::function<void(std::size_t row, const Text& address)>& take) {
  for (const std::size_t row : rows) {
    // Rows out of range and failed rows are skipped without a word; without every_entry only the
    // first address is taken, with it each non-empty kept address.
    if (row >= outcomes.size()) continue;
    const BatchOutcome& outcome = outcomes[row];
    if (!outcome.ok()) continue;
    if (!every_entry) {
      take(row, outcome.address);
      continue;
    }
    for (const Text& address : outcome.addresses) {
      if (!address.empty()) take(row, address);
    }
  }
}

std::string AddressLines(const std::vector<BatchOutcome>& outcomes,
                         const std::vector<std::size_t>& rows, bool every_entry) {
  // One line per address in the form DownloadAddress gives, each ending in a newline; no addresses
  // give an empty string.
  std::string lines;
  ForEachAddress(outcomes, rows, every_entry, [&lines](std::size_t, const Text& address) {
    lines += DownloadAddress(address);
    lines += '\n';
  });
  return lines;
}

}  // namespace veltrano

// SPDX-License-Identifier: MIT
// The lenient reading's order: the statements put in the grammar's order one
// track block at a time, and the dump databases' session gaps, with a
// warning for every statement moved, merged, renumbered or dropped.
#include <string_view>

#include "kovra/cue/cue_lenient_rewriter.h"

namespace cue_lenient {

// The form that dump databases give two-session discs: after the last track
// of a session REM LEAD-OUT, then REM SESSION, REM LEAD-IN and REM PREGAP
// before the FILE of the next session's first track. There the three are
// lengths, not positions: the next session's data file begins that many
// sectors after the data file before ends.
void rewriter::read_session_gaps() {
    const size_t count = records_.size();
    for (size_t lead_out = 0; lead_out < count; lead_out++) {
        if (records_[lead_out].kind != command::remark ||
            records_[lead_out].form != remark_form::lead_out) {
            continue;
        }
        const statement *session = nullptr;
        const statement *lead_in = nullptr;
        const statement *pregap = nullptr;
        size_t next = lead_out + 1;
        for (; next < count && records_[next].kind == command::remark; next++) {
            const statement &remark = records_[next];
            if (remark.form == remark_form::lead_out) break;
            if (remark.form == remark_form::session) session = &remark;
            if (session != nullptr && remark.form == remark_form::lead_in) lead_in = &remark;
            if (session != nullptr && remark.form == remark_form::pregap) pregap = &remark;
        }
        if (lead_in == nullptr || next == count || records_[next].kind != command::file) continue;
        const uint64_t gap = uint64_t{records_[lead_out].sector} + lead_in->sector +
                             (pregap == nullptr ? 0 : pregap->sector);
        records_[lead_out].dropped = true;
        records_[next].gap_before = gap;
        warn(records_[lead_out].line,
             "line %d: REM LEAD-OUT, LEAD-IN and PREGAP read as lengths: session %s begins %s "
             "sectors after the data file before ends",
             number_text(session->number), number_text(gap));
    }
}

int rewriter::place(int32_t record) {
    statement &current = records_[static_cast<size_t>(record)];
    const int32_t line = current.line;
    const bool open = block_.track >= 0;
    const auto push = [this](growable<int32_t> &list, int32_t value) {
        return list.push(value) ? 1 : out_of_memory();
    };
    const std::string_view text = text_of(current);
    const std::string_view keyword =
        current.kind == command::index ? std::string_view("INDEX") : first_word(text);
    const auto skip = [this, line, keyword](const char *format) {
        warn(line, format, keyword);
        return 1;
    };
    const number_text track_number(
        open ? records_[static_cast<size_t>(block_.track)].original_number : 0);

    switch (current.kind) {
    case command::catalog:
    case command::cdtextfile:
        if (open) return skip("line %d: %s inside a track skipped");
        return push(order_, record);
    case command::file:
        audio_file_ = text.ends_with(" WAVE") || text.ends_with(" AIFF") || text.ends_with(" MP3");
        if (!open) {
            number_of_files_ += 1;
            return push(order_, record);
        }
        if (block_.index_00 >= 0 && !block_.has_index_01 && !block_.closed) {
            // The track's INDEX 01 lies in this data file: the FILE is read
            // before the TRACK, and the track's INDEX 00 in the data file
            // before is left to the end of that file.
            warn(records_[static_cast<size_t>(block_.index_00)].line,
                 "line %d: the INDEX 00 of track %s lies in the data file before the next FILE: "
                 "its gap is read at the end of that data file",
                 track_number);
            for (size_t entry = 0; entry < block_.indexes.size(); entry++) {
                statement &index = records_[static_cast<size_t>(block_.indexes[entry])];
                if (index.kind == command::index) index.dropped = true;
            }
            block_.index_00 = -1;
            block_.audio_file = audio_file_;
            return push(block_.leading, record);
        }
        block_.closed = true;
        return push(next_leading_, record);
    case command::track:
        if (open && !block_.closed &&
            records_[static_cast<size_t>(block_.track)].original_number ==
                current.original_number) {
            warn(line, "line %d: TRACK %s declared again: merged with the first", track_number);
            return 1;
        }
        if (flush_block() != 1) return -1;
        if (current.original_number != 0) {
            track_counter_ += 1;
            if (track_counter_ > 99) return refuse(line, "a track beyond track 99%s");
            current.number = track_counter_;
            if (current.number != current.original_number) {
                warn(line, "line %d: track %s read as track %s",
                     number_text(current.original_number), number_text(current.number));
            }
        }
        block_.track = record;
        block_.audio_file = audio_file_;
        if (!block_.header.append_all(next_header_)) return out_of_memory();
        next_header_.clear();
        return 1;
    case command::index:
        if (!open) return refuse(line, "INDEX before the first TRACK%s");
        if (block_.closed) {
            return refuse(line, "an INDEX after a FILE that no TRACK follows%s");
        }
        if (current.number == 0) block_.index_00 = record;
        if (current.number == 1) block_.has_index_01 = true;
        return push(block_.indexes, record);
    case command::flags:
    case command::isrc:
    case command::pregap:
        if (!open) return skip("line %d: %s before the first TRACK skipped");
        if (block_.closed) return push(next_header_, record);
        if (block_.indexes.size() > 0) {
            warn(line, "line %d: %s after INDEX read before the INDEX statements of track %s",
                 keyword, track_number);
        }
        return push(block_.header, record);
    case command::postgap:
        if (!open) return skip("line %d: %s before the first TRACK skipped");
        if (!block_.has_index_01 && !block_.closed) {
            warn(line,
                 "line %d: POSTGAP before INDEX 01 read after the INDEX statements of "
                 "track %s",
                 track_number);
        }
        return push(block_.trailer, record);
    case command::cdtext:
        if (!open) return push(order_, record);
        if (block_.closed) return push(next_header_, record);
        return push(block_.indexes.size() == 0 && block_.trailer.size() == 0 ? block_.header
                                                                             : block_.trailer,
                    record);
    case command::remark:
        if (!open) return push(order_, record);
        if (block_.closed) return push(next_leading_, record);
        if (block_.trailer.size() > 0) return push(block_.trailer, record);
        return push(block_.indexes.size() == 0 ? block_.header : block_.indexes, record);
    }
    return 1;
}

// A data track in a data file of audio only is one that a ripper did not
// copy: the track and its statements but the remarks are left out, so that
// the tracks around it keep their places.
void rewriter::leave_out_block(bool drop_files) {
    statement &track = records_[static_cast<size_t>(block_.track)];
    warn(track.line,
         "line %d: track %s, %s, lies in a data file of audio only: a data track that the ripper "
         "did not copy, left out",
         number_text(track.original_number), text_of(track));
    track.dropped = true;
    if (track.original_number != 0) track_counter_ -= 1;
    for (const growable<int32_t> *part : {&block_.header, &block_.indexes, &block_.trailer}) {
        for (size_t entry = 0; entry < part->size(); entry++) {
            statement &member = records_[static_cast<size_t>((*part)[entry])];
            if (member.kind != command::remark) member.dropped = true;
        }
    }
    // A FILE read for the track alone holds nothing now: those just before
    // it, counted already, and those read before it from after its TRACK,
    // unless the next track follows in the same data file.
    if (!drop_files) return;
    const auto leave_out_file = [this](statement &file) {
        if (file.kind != command::file || file.dropped) return false;
        file.dropped = true;
        warn(file.line, "line %d: the FILE of a data track left out skipped%s");
        return true;
    };
    for (size_t entry = order_.size(); entry > 0; entry--) {
        statement &before = records_[static_cast<size_t>(order_[entry - 1])];
        if (before.kind != command::file && before.kind != command::remark) break;
        if (leave_out_file(before)) number_of_files_ -= 1;
    }
    for (size_t entry = 0; entry < block_.leading.size(); entry++)
        leave_out_file(records_[static_cast<size_t>(block_.leading[entry])]);
}

int rewriter::flush_block(bool last) {
    if (block_.track >= 0) {
        const statement &track = records_[static_cast<size_t>(block_.track)];
        if (number_of_files_ == 0 && block_.leading.size() == 0) {
            return refuse(track.line, "a TRACK before the first FILE%s");
        }
        if (!block_.has_index_01 && block_.index_00 >= 0) {
            statement &index_00 = records_[static_cast<size_t>(block_.index_00)];
            index_00.number = 1;
            warn(index_00.line, "line %d: track %s has an INDEX 00 only: read as its INDEX 01",
                 number_text(track.original_number));
        }
        if (block_.audio_file && is_data_track(text_of(track))) {
            bool next_file = last;
            for (size_t entry = 0; entry < next_leading_.size(); entry++) {
                next_file = next_file || records_[static_cast<size_t>(next_leading_[entry])].kind ==
                                             command::file;
            }
            leave_out_block(next_file);
        }
        for (size_t entry = 0; entry < block_.leading.size(); entry++) {
            if (!records_[static_cast<size_t>(block_.leading[entry])].dropped)
                number_of_files_ += 1;
        }
        if (!order_.append_all(block_.leading) || !order_.push(block_.track) ||
            !order_.append_all(block_.header) || !order_.append_all(block_.indexes) ||
            !order_.append_all(block_.trailer)) {
            return out_of_memory();
        }
    }
    for (size_t entry = 0; entry < next_leading_.size(); entry++) {
        if (records_[static_cast<size_t>(next_leading_[entry])].kind == command::file) {
            number_of_files_ += 1;
        }
    }
    if (!order_.append_all(next_leading_)) return out_of_memory();
    next_leading_.clear();
    block_.leading.clear();
    block_.header.clear();
    block_.indexes.clear();
    block_.trailer.clear();
    block_.track = -1;
    block_.index_00 = -1;
    block_.has_index_01 = false;
    block_.closed = false;
    block_.audio_file = false;
    return 1;
}

int rewriter::order_statements() {
    for (size_t record = 0; record < records_.size(); record++) {
        if (place(static_cast<int32_t>(record)) != 1) return -1;
    }
    // What follows the last track's closing FILE has no track to go to: its
    // remarks and CD-TEXT stay, the rest is skipped.
    growable<int32_t> leftover;
    if (!leftover.append_all(next_leading_) || !leftover.append_all(next_header_)) {
        return out_of_memory();
    }
    next_leading_.clear();
    next_header_.clear();
    if (flush_block(true) != 1) return -1;
    for (size_t entry = 0; entry < leftover.size(); entry++) {
        const statement &record = records_[static_cast<size_t>(leftover[entry])];
        if (record.kind == command::remark || record.kind == command::cdtext) {
            if (!order_.push(leftover[entry])) return out_of_memory();
            continue;
        }
        const std::string_view text = text_of(record);
        warn(record.line, "line %d: %s after the last track skipped", first_word(text));
    }
    // A FILE whose tracks were all left out, after the last track that stays,
    // has no track to go to either.
    for (size_t entry = order_.size(); entry > 0; entry--) {
        statement &record = records_[static_cast<size_t>(order_[entry - 1])];
        if (record.dropped) continue;
        if (record.kind == command::track) break;
        if (record.kind != command::file) continue;
        record.dropped = true;
        number_of_files_ -= 1;
        warn(record.line, "line %d: %s after the last track skipped", first_word(text_of(record)));
    }
    if (number_of_files_ <= 0) {
        return tesk_error_raise(error_, TESK_ERROR_DOMAIN_INPUT, TESK_INPUT_ERROR_INVALID_DATA,
                                "%s: the cue sheet names no data file (no FILE statement).",
                                function);
    }
    return 1;
}

} // namespace cue_lenient

#pragma once
// Settings kept apart from run-time state: a component holds its settings in a plain
// record with its own field table, and lists that record's fields in its own table
// under the same names (scene files name them flat). The record's table is also its
// one range check, at load (the loader reads the ranges) and after run-time writes.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "platform/engine/reflect.h"

namespace rb {

namespace detail {
// A field of a record member of T, reached through that member.
template <class T, class R>
struct NestedAccess final : FieldAccess {
    R T::*record;
    std::shared_ptr<FieldAccess> inner;
    NestedAccess(R T::*r, std::shared_ptr<FieldAccess> i) : record(r), inner(std::move(i)) {}
    void* slot(void* base) const override { return inner->slot(&(static_cast<T*>(base)->*record)); }
    std::size_t size(void* s) const override { return inner->size(s); }
    void resize(void* s, std::size_t n) const override { inner->resize(s, n); }
    void* elem(void* s, std::size_t i) const override { return inner->elem(s, i); }
    bool setPtr(void* e, void* p) const override { return inner->setPtr(e, p); }
    void* getPtr(void* e) const override { return inner->getPtr(e); }
};
}  // namespace detail

// Lists every field of the record member in T's table, names and ranges as the record
// declares them.
template <class T, class R>
void recordFields(TypeBuilder<T>& t, R T::*record) {
    for (const FieldInfo& rf : detail::recordInfo<R>().fields) {
        FieldInfo& f = t.field(rf.name.c_str(), record);
        f = rf;
        f.access = std::make_shared<detail::NestedAccess<T, R>>(record, rf.access);
    }
}

// The first number of the record (nested records included) that is not finite or lies
// outside its declared range, as "name: message"; empty when every one is in range.
inline std::string rangeProblem(const RecordInfo& info, const void* record, const std::string& prefix = "") {
    void* base = const_cast<void*>(record);  // read only
    for (const FieldInfo& f : info.fields) {
        if (f.list) continue;
        void* slot = f.access->slot(base);
        if (f.kind == FieldKind::Record) {
            if (std::string p = rangeProblem(*f.record, slot, prefix + f.name + "/"); !p.empty()) return p;
            continue;
        }
        if (f.kind != FieldKind::Float) continue;
        const float v = *static_cast<const float*>(slot);
        if (!std::isfinite(v)) return prefix + f.name + ": not a finite number";
        if (f.hasRange && (v < f.min || v > f.max)) {
            std::ostringstream m;
            m << prefix << f.name << ": value " << v << " out of range [" << f.min << ", " << f.max << "]";
            return m.str();
        }
    }
    return {};
}

template <class R>
std::string rangeProblem(const R& record) {
    return rangeProblem(detail::recordInfo<R>(), &record);
}

}  // namespace rb

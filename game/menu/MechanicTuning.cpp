/*
 * Keeps four tuning settings in step between the key-value store, this component's fields and the
 * wheels. Creation reads the store, falls back to the defaults for unusable values and pushes the
 * results to the wheels. After that the fields are the working copy: onFrame compares each with
 * its temp twin and pushes only what differs. Changes to the fields reach the store only through
 * SaveSetting or SetDefaults.
 */
#include "game/menu/MechanicTuning.h"

#include <cmath>

// These ranges match the 0..1 that stored() accepts. stored() returns a default unchecked, so a
// default must itself lie within them.
void MechanicDefault::describe(rb::RecordBuilder<MechanicDefault>& b) {
    b.field("KEY", &MechanicDefault::KEY);
    b.field("wheelRadius", &MechanicDefault::wheelRadius).range(0, 1);
    b.field("wheelOfset", &MechanicDefault::wheelOfset).range(0, 1);
    b.field("springLength", &MechanicDefault::springLength).range(0, 1);
    b.field("springStrength", &MechanicDefault::springStrength).range(0, 1);
}

// A rejected value stays in the store. With 1.4 stored and a default of 0.5 this returns 0.5, and
// unsaved() reports true until something overwrites the 1.4.
float MechanicTuning::stored(const char* suffix, float def) {
    const float v = rb::store().getFloat(key(suffix), def);
    // A damaged or hand-edited store must not put a NaN or a giant wheel on the car.
    if (std::isfinite(v) && v >= 0 && v <= 1) return v;
    rb::logWarn("tuning", node().path() + ": stored " + key(suffix) + " " + std::to_string(v) +
                              " is outside 0..1; using the default " + std::to_string(def));
    return def;
}

void MechanicTuning::onCreate() {
    wheelRadius = stored("wheelRadius", MDefault.wheelRadius);
    springLength = stored("springLength", MDefault.springLength);
    springStrength = stored("springStrength", MDefault.springStrength);
    wheelOfset = stored("wheelOfset", MDefault.wheelOfset);
    // Starting the twins equal to the settings keeps the first onFrame from seeing a change and
    // restarting the wheels.
    tempRadius = wheelRadius;
    tempSpringLength = springLength;
    tempSpringStrength = springStrength;
    tempWheelOffse = wheelOfset;
    const float L = CurrentSpringLength(), F = CurrentSpringStrength(), O = CurrentOffset();
    applyRadius(false);
    for (rb::Wheel* w : Wc) {
        if (!w) continue;
        w->setSpringMaxLength(L);
        w->setSpringMaxForce(F);
        w->setRimOffset(O);
    }
}

// With the header's limits, setting 0.5 gives 0.3 + 0.5 * 0.2 = 0.4 m. Empty wheel slots are
// skipped.
void MechanicTuning::applyRadius(bool reinit) {
    const float R = CurrentRadius();
    for (rb::Wheel* w : Wc) {
        if (!w) continue;
        w->setRadius(R);
        // Runs after setRadius, so the wheel restarts with the new radius already set.
        if (reinit) {
            w->resetSettings();
            w->restart();
        }
        if (w->visual) w->visual->setLocalScale({R, R, R});
    }
}

// Only the settings are watched: altering a minimum or span at run time has no effect until the
// matching setting changes too. Exact float comparison works because each twin is a plain copy.
void MechanicTuning::onFrame() {
    if (wheelRadius != tempRadius) {
        tempRadius = wheelRadius;
        applyRadius(true);
    }
    if (springLength != tempSpringLength) {
        tempSpringLength = springLength;
        const float L = CurrentSpringLength();
        for (rb::Wheel* w : Wc)
            if (w) w->setSpringMaxLength(L);
    }
    if (springStrength != tempSpringStrength) {
        tempSpringStrength = springStrength;
        const float F = CurrentSpringStrength();
        for (rb::Wheel* w : Wc)
            if (w) w->setSpringMaxForce(F);
    }
    if (wheelOfset != tempWheelOffse) {
        tempWheelOffse = wheelOfset;
        const float O = CurrentOffset();
        for (rb::Wheel* w : Wc)
            if (w) w->setRimOffset(O);
    }
}

// Stores the raw 0..1 settings, not metres or newtons, so changing a minimum or span also changes
// what a saved setting means.
void MechanicTuning::SaveSetting() {
    rb::Store& st = rb::store();
    st.setFloat(key("wheelRadius"), wheelRadius);
    st.setFloat(key("springLength"), springLength);
    st.setFloat(key("springStrength"), springStrength);
    st.setFloat(key("wheelOfset"), wheelOfset);
}

// Writes the store at once, without needing SaveSetting. The temp twins are left alone so that the
// next onFrame notices the difference and updates the wheels.
void MechanicTuning::SetDefaults() {
    rb::Store& st = rb::store();
    st.setFloat(key("wheelRadius"), MDefault.wheelRadius);
    st.setFloat(key("springLength"), MDefault.springLength);
    st.setFloat(key("springStrength"), MDefault.springStrength);
    st.setFloat(key("wheelOfset"), MDefault.wheelOfset);
    wheelRadius = MDefault.wheelRadius;
    springLength = MDefault.springLength;
    springStrength = MDefault.springStrength;
    wheelOfset = MDefault.wheelOfset;
}

// A missing key reads as its default, so a vehicle never saved and still at its defaults counts as
// saved.
bool MechanicTuning::unsaved() {
    rb::Store& st = rb::store();
    return wheelRadius != st.getFloat(key("wheelRadius"), MDefault.wheelRadius) ||
           springLength != st.getFloat(key("springLength"), MDefault.springLength) ||
           springStrength != st.getFloat(key("springStrength"), MDefault.springStrength) ||
           wheelOfset != st.getFloat(key("wheelOfset"), MDefault.wheelOfset);
}

void MechanicTuning::describe(rb::TypeBuilder<MechanicTuning>& t) {
    t.field("MDefault", &MechanicTuning::MDefault);
    t.field("Wc", &MechanicTuning::Wc);
    t.field("wheelRadius", &MechanicTuning::wheelRadius).range(0, 1);
    // The minimums have lower bounds above zero, while the spans may be 0, which makes a setting
    // have no effect.
    t.field("minRadius", &MechanicTuning::minRadius).range(0.01, 10);
    t.field("maxRadius", &MechanicTuning::maxRadius).range(0, 10);
    t.field("springLength", &MechanicTuning::springLength).range(0, 1);
    t.field("minSpringLength", &MechanicTuning::minSpringLength).range(0.001, 10);
    t.field("maxSpringLength", &MechanicTuning::maxSpringLength).range(0, 10);
    t.field("springStrength", &MechanicTuning::springStrength).range(0, 1);
    t.field("minSpringStrength", &MechanicTuning::minSpringStrength).range(1, 1e8);
    t.field("maxSpringStrength", &MechanicTuning::maxSpringStrength).range(0, 1e8);
    t.field("wheelOfset", &MechanicTuning::wheelOfset).range(0, 1);
    t.field("maxOffset", &MechanicTuning::maxOffset).range(0, 10);
    t.field("diff", &MechanicTuning::diff);
    t.field("tempRadius", &MechanicTuning::tempRadius);
    t.field("tempSpringLength", &MechanicTuning::tempSpringLength);
    t.field("tempSpringStrength", &MechanicTuning::tempSpringStrength);
    t.field("tempWheelOffse", &MechanicTuning::tempWheelOffse);
    t.op("SaveSetting", &MechanicTuning::SaveSetting);
    t.op("SetDefaults", &MechanicTuning::SetDefaults);
}

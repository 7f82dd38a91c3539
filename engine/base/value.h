#pragma once
// A value tree for property lists and other structured data.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace eng {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Vector, Map };

    Value() = default;
    Value(bool v) : v_(v) {}
    Value(int v) : v_(int64_t(v)) {}
    Value(int64_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(float v) : v_(double(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(ValueVector v) : v_(std::move(v)) {}
    Value(ValueMap v) : v_(std::move(v)) {}

    Type getType() const { return Type(v_.index()); }
    bool isNull() const { return getType() == Type::Null; }
    bool isNumber() const { return getType() == Type::Integer || getType() == Type::Real; }

    // Checked reads: false when the value is not of (or convertible to) the type.
    // A number may come from an integer, a real or a string holding a decimal number.
    bool asNumber(double& out) const;
    bool asInt(int64_t& out) const;   // integers, or reals/strings with an integral value
    bool asBool(bool& out) const;

    const std::string* getString() const { return std::get_if<std::string>(&v_); }
    const ValueVector* getVector() const { return std::get_if<ValueVector>(&v_); }
    const ValueMap* getMap() const { return std::get_if<ValueMap>(&v_); }
    ValueVector* getVector() { return std::get_if<ValueVector>(&v_); }
    ValueMap* getMap() { return std::get_if<ValueMap>(&v_); }

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, ValueVector, ValueMap> v_;
};

}  // namespace eng

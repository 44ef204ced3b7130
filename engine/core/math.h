// Small maths: 2D vectors and rotation, colours, and sums that saturate instead of overflowing.
#pragma once

#include <cmath>

namespace eng {

// a + b, held at the ends of int's range instead of overflowing: counts that grow (coins,
// scores) stop at their maximum.
constexpr int addSaturating(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    if (sum > 2147483647LL) sum = 2147483647LL;
    if (sum < -2147483647LL - 1) sum = -2147483647LL - 1;
    return static_cast<int>(sum);
}

struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr bool operator==(const Vec2&) const = default;
    Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    float length() const { return std::sqrt(x * x + y * y); }
};

// Rotates v counter-clockwise by the given angle in degrees (y points up).
inline Vec2 rotated(Vec2 v, float degrees) {
    const float r = degrees * 3.14159265358979f / 180.f;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace eng

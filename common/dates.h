#pragma once

#include <chrono>
#include <string>

// Dates travel as day numbers counted from 30 December 1899, the fraction being the time of day.
struct CivilDate {
    int year = 1899;
    int month = 12;
    int day = 30;
};

double DayNumber(const CivilDate& date);
CivilDate DateOfDayNumber(double dayNumber);

// "YYYY-MM-DD" <-> day number; "HH:MM:SS" <-> fraction of a day; "YYYY-MM-DDTHH:MM:SS" <-> day number.
// The parse functions return false on malformed text.
std::string DateText(double dayNumber);
std::string TimeText(double dayNumber);
std::string DateTimeText(double dayNumber);
bool ParseDateText(const std::string& text, double& dayNumber);
bool ParseTimeText(const std::string& text, double& dayNumber);
bool ParseDateTimeText(const std::string& text, double& dayNumber);

// A moment as the server's local time, "YYYY-MM-DDTHH:MM:SS" (its first ten characters are the
// date); without an argument the current moment.
std::string
LocalDateTimeText(std::chrono::system_clock::time_point moment = std::chrono::system_clock::now());

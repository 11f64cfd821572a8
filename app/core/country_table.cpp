/*
 * Holds a fixed list of countries with their calling codes and serves it in three ways: as display
 * text for a row, through an exact lookup by dial code and through a free-text search. One
 * constant table, built on first use, feeds both lookups. The exact lookup hands out a reference
 * into that table, while the search hands out copies that belong to the caller. Both walk the
 * table from top to bottom, so its order decides which country wins a shared code and how search
 * results are listed. Nothing changes the table once it is built, so the calls need no particular
 * order.
 */
#include "app/core/country_table.h"

#include "app/core/bidi_text.h"

namespace pelvora {

// Builds the text anew on each call from the name and the dial code; the ISO code plays no part.
// The plus sign is added here, which is why dialCode must be stored without one: a row holding
// "+970" would show two. Sign and digits go through isolate() as one piece, while the space and
// both parentheses stay outside it and follow the direction of the surrounding text.
QString CountryOption::label() const
{
    // The code keeps "+970" inside an Arabic name; "(970+)" otherwise.
    return name + QStringLiteral(" (") + isolate(QLatin1Char('+') + dialCode) + QLatin1Char(')');
}

// Gives every caller the same vector by reference. countryOptionForDialCode() returns references
// to its elements, so the rows must stay where they are for as long as such a reference is in use;
// the const type keeps callers from adding, removing or sorting rows in place. A caller that wants
// another order has to sort its own copy.
const std::vector<CountryOption>& countryOptions()
{
    // Built once, on the first call, and kept until the program exits; the language makes that
    // first initialisation happen once even when several threads arrive together. The list must
    // keep at least one row, because the dial-code lookup falls back to the front one. Take care
    // when moving or inserting rows: "7" is carried by both RU and KZ, so placing KZ above RU
    // would change what that code resolves to. The same holds for "1", shared by US, DO, JM, TT,
    // BS and BB.
    static const std::vector<CountryOption> rows{
        {QStringLiteral("فلسطين"), QStringLiteral("970"), QStringLiteral("PS")},
        {QStringLiteral("الأردن"), QStringLiteral("962"), QStringLiteral("JO")},
        {QStringLiteral("السعودية"), QStringLiteral("966"), QStringLiteral("SA")},
        {QStringLiteral("مصر"), QStringLiteral("20"), QStringLiteral("EG")},
        {QStringLiteral("الإمارات"), QStringLiteral("971"), QStringLiteral("AE")},
        {QStringLiteral("قطر"), QStringLiteral("974"), QStringLiteral("QA")},
        {QStringLiteral("الكويت"), QStringLiteral("965"), QStringLiteral("KW")},
        {QStringLiteral("البحرين"), QStringLiteral("973"), QStringLiteral("BH")},
        {QStringLiteral("عمان"), QStringLiteral("968"), QStringLiteral("OM")},
        {QStringLiteral("العراق"), QStringLiteral("964"), QStringLiteral("IQ")},
        {QStringLiteral("سوريا"), QStringLiteral("963"), QStringLiteral("SY")},
        {QStringLiteral("لبنان"), QStringLiteral("961"), QStringLiteral("LB")},
        {QStringLiteral("اليمن"), QStringLiteral("967"), QStringLiteral("YE")},
        {QStringLiteral("ليبيا"), QStringLiteral("218"), QStringLiteral("LY")},
        {QStringLiteral("تونس"), QStringLiteral("216"), QStringLiteral("TN")},
        {QStringLiteral("الجزائر"), QStringLiteral("213"), QStringLiteral("DZ")},
        {QStringLiteral("المغرب"), QStringLiteral("212"), QStringLiteral("MA")},
        {QStringLiteral("موريتانيا"), QStringLiteral("222"), QStringLiteral("MR")},
        {QStringLiteral("السودان"), QStringLiteral("249"), QStringLiteral("SD")},
        {QStringLiteral("الصومال"), QStringLiteral("252"), QStringLiteral("SO")},
        {QStringLiteral("جيبوتي"), QStringLiteral("253"), QStringLiteral("DJ")},
        {QStringLiteral("جزر القمر"), QStringLiteral("269"), QStringLiteral("KM")},
        {QStringLiteral("إسرائيل"), QStringLiteral("972"), QStringLiteral("IL")},
        {QStringLiteral("تركيا"), QStringLiteral("90"), QStringLiteral("TR")},
        {QStringLiteral("إيران"), QStringLiteral("98"), QStringLiteral("IR")},
        {QStringLiteral("قبرص"), QStringLiteral("357"), QStringLiteral("CY")},
        {QStringLiteral("الولايات المتحدة / كندا"), QStringLiteral("1"), QStringLiteral("US")},
        {QStringLiteral("المملكة المتحدة"), QStringLiteral("44"), QStringLiteral("GB")},
        {QStringLiteral("فرنسا"), QStringLiteral("33"), QStringLiteral("FR")},
        {QStringLiteral("ألمانيا"), QStringLiteral("49"), QStringLiteral("DE")},
        {QStringLiteral("إيطاليا"), QStringLiteral("39"), QStringLiteral("IT")},
        {QStringLiteral("إسبانيا"), QStringLiteral("34"), QStringLiteral("ES")},
        {QStringLiteral("البرتغال"), QStringLiteral("351"), QStringLiteral("PT")},
        {QStringLiteral("هولندا"), QStringLiteral("31"), QStringLiteral("NL")},
        {QStringLiteral("بلجيكا"), QStringLiteral("32"), QStringLiteral("BE")},
        {QStringLiteral("سويسرا"), QStringLiteral("41"), QStringLiteral("CH")},
        {QStringLiteral("النمسا"), QStringLiteral("43"), QStringLiteral("AT")},
        {QStringLiteral("السويد"), QStringLiteral("46"), QStringLiteral("SE")},
        {QStringLiteral("النرويج"), QStringLiteral("47"), QStringLiteral("NO")},
        {QStringLiteral("الدنمارك"), QStringLiteral("45"), QStringLiteral("DK")},
        {QStringLiteral("فنلندا"), QStringLiteral("358"), QStringLiteral("FI")},
        {QStringLiteral("آيسلندا"), QStringLiteral("354"), QStringLiteral("IS")},
        {QStringLiteral("إيرلندا"), QStringLiteral("353"), QStringLiteral("IE")},
        {QStringLiteral("اليونان"), QStringLiteral("30"), QStringLiteral("GR")},
        {QStringLiteral("بولندا"), QStringLiteral("48"), QStringLiteral("PL")},
        {QStringLiteral("التشيك"), QStringLiteral("420"), QStringLiteral("CZ")},
        {QStringLiteral("سلوفاكيا"), QStringLiteral("421"), QStringLiteral("SK")},
        {QStringLiteral("المجر"), QStringLiteral("36"), QStringLiteral("HU")},
        {QStringLiteral("رومانيا"), QStringLiteral("40"), QStringLiteral("RO")},
        {QStringLiteral("بلغاريا"), QStringLiteral("359"), QStringLiteral("BG")},
        {QStringLiteral("كرواتيا"), QStringLiteral("385"), QStringLiteral("HR")},
        {QStringLiteral("سلوفينيا"), QStringLiteral("386"), QStringLiteral("SI")},
        {QStringLiteral("صربيا"), QStringLiteral("381"), QStringLiteral("RS")},
        {QStringLiteral("البوسنة والهرسك"), QStringLiteral("387"), QStringLiteral("BA")},
        {QStringLiteral("الجبل الأسود"), QStringLiteral("382"), QStringLiteral("ME")},
        {QStringLiteral("مقدونيا الشمالية"), QStringLiteral("389"), QStringLiteral("MK")},
        {QStringLiteral("ألبانيا"), QStringLiteral("355"), QStringLiteral("AL")},
        {QStringLiteral("كوسوفو"), QStringLiteral("383"), QStringLiteral("XK")},
        {QStringLiteral("أوكرانيا"), QStringLiteral("380"), QStringLiteral("UA")},
        {QStringLiteral("روسيا"), QStringLiteral("7"), QStringLiteral("RU")},
        {QStringLiteral("بيلاروسيا"), QStringLiteral("375"), QStringLiteral("BY")},
        {QStringLiteral("مولدوفا"), QStringLiteral("373"), QStringLiteral("MD")},
        {QStringLiteral("إستونيا"), QStringLiteral("372"), QStringLiteral("EE")},
        {QStringLiteral("لاتفيا"), QStringLiteral("371"), QStringLiteral("LV")},
        {QStringLiteral("ليتوانيا"), QStringLiteral("370"), QStringLiteral("LT")},
        {QStringLiteral("مالطا"), QStringLiteral("356"), QStringLiteral("MT")},
        {QStringLiteral("لوكسمبورغ"), QStringLiteral("352"), QStringLiteral("LU")},
        {QStringLiteral("ليختنشتاين"), QStringLiteral("423"), QStringLiteral("LI")},
        {QStringLiteral("موناكو"), QStringLiteral("377"), QStringLiteral("MC")},
        {QStringLiteral("أندورا"), QStringLiteral("376"), QStringLiteral("AD")},
        {QStringLiteral("سان مارينو"), QStringLiteral("378"), QStringLiteral("SM")},
        {QStringLiteral("الفاتيكان"), QStringLiteral("379"), QStringLiteral("VA")},
        {QStringLiteral("الهند"), QStringLiteral("91"), QStringLiteral("IN")},
        {QStringLiteral("باكستان"), QStringLiteral("92"), QStringLiteral("PK")},
        {QStringLiteral("بنغلاديش"), QStringLiteral("880"), QStringLiteral("BD")},
        {QStringLiteral("أفغانستان"), QStringLiteral("93"), QStringLiteral("AF")},
        {QStringLiteral("سريلانكا"), QStringLiteral("94"), QStringLiteral("LK")},
        {QStringLiteral("نيبال"), QStringLiteral("977"), QStringLiteral("NP")},
        {QStringLiteral("بوتان"), QStringLiteral("975"), QStringLiteral("BT")},
        {QStringLiteral("المالديف"), QStringLiteral("960"), QStringLiteral("MV")},
        {QStringLiteral("الصين"), QStringLiteral("86"), QStringLiteral("CN")},
        {QStringLiteral("هونغ كونغ"), QStringLiteral("852"), QStringLiteral("HK")},
        {QStringLiteral("ماكاو"), QStringLiteral("853"), QStringLiteral("MO")},
        {QStringLiteral("تايوان"), QStringLiteral("886"), QStringLiteral("TW")},
        {QStringLiteral("اليابان"), QStringLiteral("81"), QStringLiteral("JP")},
        {QStringLiteral("كوريا الجنوبية"), QStringLiteral("82"), QStringLiteral("KR")},
        {QStringLiteral("كوريا الشمالية"), QStringLiteral("850"), QStringLiteral("KP")},
        {QStringLiteral("منغوليا"), QStringLiteral("976"), QStringLiteral("MN")},
        {QStringLiteral("إندونيسيا"), QStringLiteral("62"), QStringLiteral("ID")},
        {QStringLiteral("ماليزيا"), QStringLiteral("60"), QStringLiteral("MY")},
        {QStringLiteral("سنغافورة"), QStringLiteral("65"), QStringLiteral("SG")},
        {QStringLiteral("تايلاند"), QStringLiteral("66"), QStringLiteral("TH")},
        {QStringLiteral("الفلبين"), QStringLiteral("63"), QStringLiteral("PH")},
        {QStringLiteral("فيتنام"), QStringLiteral("84"), QStringLiteral("VN")},
        {QStringLiteral("كمبوديا"), QStringLiteral("855"), QStringLiteral("KH")},
        {QStringLiteral("لاوس"), QStringLiteral("856"), QStringLiteral("LA")},
        {QStringLiteral("ميانمار"), QStringLiteral("95"), QStringLiteral("MM")},
        {QStringLiteral("بروناي"), QStringLiteral("673"), QStringLiteral("BN")},
        {QStringLiteral("تيمور الشرقية"), QStringLiteral("670"), QStringLiteral("TL")},
        {QStringLiteral("كازاخستان"), QStringLiteral("7"), QStringLiteral("KZ")},
        {QStringLiteral("أوزبكستان"), QStringLiteral("998"), QStringLiteral("UZ")},
        {QStringLiteral("تركمانستان"), QStringLiteral("993"), QStringLiteral("TM")},
        {QStringLiteral("طاجيكستان"), QStringLiteral("992"), QStringLiteral("TJ")},
        {QStringLiteral("قيرغيزستان"), QStringLiteral("996"), QStringLiteral("KG")},
        {QStringLiteral("أذربيجان"), QStringLiteral("994"), QStringLiteral("AZ")},
        {QStringLiteral("أرمينيا"), QStringLiteral("374"), QStringLiteral("AM")},
        {QStringLiteral("جورجيا"), QStringLiteral("995"), QStringLiteral("GE")},
        {QStringLiteral("أستراليا"), QStringLiteral("61"), QStringLiteral("AU")},
        {QStringLiteral("نيوزيلندا"), QStringLiteral("64"), QStringLiteral("NZ")},
        {QStringLiteral("فيجي"), QStringLiteral("679"), QStringLiteral("FJ")},
        {QStringLiteral("بابوا غينيا الجديدة"), QStringLiteral("675"), QStringLiteral("PG")},
        {QStringLiteral("ساموا"), QStringLiteral("685"), QStringLiteral("WS")},
        {QStringLiteral("تونغا"), QStringLiteral("676"), QStringLiteral("TO")},
        {QStringLiteral("فانواتو"), QStringLiteral("678"), QStringLiteral("VU")},
        {QStringLiteral("جزر سليمان"), QStringLiteral("677"), QStringLiteral("SB")},
        {QStringLiteral("كيريباتي"), QStringLiteral("686"), QStringLiteral("KI")},
        {QStringLiteral("ناورو"), QStringLiteral("674"), QStringLiteral("NR")},
        {QStringLiteral("توفالو"), QStringLiteral("688"), QStringLiteral("TV")},
        {QStringLiteral("بالاو"), QStringLiteral("680"), QStringLiteral("PW")},
        {QStringLiteral("ميكرونيزيا"), QStringLiteral("691"), QStringLiteral("FM")},
        {QStringLiteral("جزر مارشال"), QStringLiteral("692"), QStringLiteral("MH")},
        {QStringLiteral("جنوب أفريقيا"), QStringLiteral("27"), QStringLiteral("ZA")},
        {QStringLiteral("نيجيريا"), QStringLiteral("234"), QStringLiteral("NG")},
        {QStringLiteral("كينيا"), QStringLiteral("254"), QStringLiteral("KE")},
        {QStringLiteral("إثيوبيا"), QStringLiteral("251"), QStringLiteral("ET")},
        {QStringLiteral("غانا"), QStringLiteral("233"), QStringLiteral("GH")},
        {QStringLiteral("تنزانيا"), QStringLiteral("255"), QStringLiteral("TZ")},
        {QStringLiteral("أوغندا"), QStringLiteral("256"), QStringLiteral("UG")},
        {QStringLiteral("رواندا"), QStringLiteral("250"), QStringLiteral("RW")},
        {QStringLiteral("بوروندي"), QStringLiteral("257"), QStringLiteral("BI")},
        {QStringLiteral("الكونغو الديمقراطية"), QStringLiteral("243"), QStringLiteral("CD")},
        {QStringLiteral("الكونغو"), QStringLiteral("242"), QStringLiteral("CG")},
        {QStringLiteral("الكاميرون"), QStringLiteral("237"), QStringLiteral("CM")},
        {QStringLiteral("ساحل العاج"), QStringLiteral("225"), QStringLiteral("CI")},
        {QStringLiteral("السنغال"), QStringLiteral("221"), QStringLiteral("SN")},
        {QStringLiteral("مالي"), QStringLiteral("223"), QStringLiteral("ML")},
        {QStringLiteral("النيجر"), QStringLiteral("227"), QStringLiteral("NE")},
        {QStringLiteral("تشاد"), QStringLiteral("235"), QStringLiteral("TD")},
        {QStringLiteral("بوركينا فاسو"), QStringLiteral("226"), QStringLiteral("BF")},
        {QStringLiteral("غينيا"), QStringLiteral("224"), QStringLiteral("GN")},
        {QStringLiteral("غينيا بيساو"), QStringLiteral("245"), QStringLiteral("GW")},
        {QStringLiteral("غامبيا"), QStringLiteral("220"), QStringLiteral("GM")},
        {QStringLiteral("سيراليون"), QStringLiteral("232"), QStringLiteral("SL")},
        {QStringLiteral("ليبيريا"), QStringLiteral("231"), QStringLiteral("LR")},
        {QStringLiteral("توغو"), QStringLiteral("228"), QStringLiteral("TG")},
        {QStringLiteral("بنين"), QStringLiteral("229"), QStringLiteral("BJ")},
        {QStringLiteral("الغابون"), QStringLiteral("241"), QStringLiteral("GA")},
        {QStringLiteral("غينيا الاستوائية"), QStringLiteral("240"), QStringLiteral("GQ")},
        {QStringLiteral("أفريقيا الوسطى"), QStringLiteral("236"), QStringLiteral("CF")},
        {QStringLiteral("أنغولا"), QStringLiteral("244"), QStringLiteral("AO")},
        {QStringLiteral("زامبيا"), QStringLiteral("260"), QStringLiteral("ZM")},
        {QStringLiteral("زيمبابوي"), QStringLiteral("263"), QStringLiteral("ZW")},
        {QStringLiteral("موزمبيق"), QStringLiteral("258"), QStringLiteral("MZ")},
        {QStringLiteral("مدغشقر"), QStringLiteral("261"), QStringLiteral("MG")},
        {QStringLiteral("ملاوي"), QStringLiteral("265"), QStringLiteral("MW")},
        {QStringLiteral("ناميبيا"), QStringLiteral("264"), QStringLiteral("NA")},
        {QStringLiteral("بوتسوانا"), QStringLiteral("267"), QStringLiteral("BW")},
        {QStringLiteral("ليسوتو"), QStringLiteral("266"), QStringLiteral("LS")},
        {QStringLiteral("إسواتيني"), QStringLiteral("268"), QStringLiteral("SZ")},
        {QStringLiteral("إريتريا"), QStringLiteral("291"), QStringLiteral("ER")},
        {QStringLiteral("جنوب السودان"), QStringLiteral("211"), QStringLiteral("SS")},
        {QStringLiteral("ساو تومي وبرينسيب"), QStringLiteral("239"), QStringLiteral("ST")},
        {QStringLiteral("سيشل"), QStringLiteral("248"), QStringLiteral("SC")},
        {QStringLiteral("موريشيوس"), QStringLiteral("230"), QStringLiteral("MU")},
        {QStringLiteral("الرأس الأخضر"), QStringLiteral("238"), QStringLiteral("CV")},
        {QStringLiteral("المكسيك"), QStringLiteral("52"), QStringLiteral("MX")},
        {QStringLiteral("البرازيل"), QStringLiteral("55"), QStringLiteral("BR")},
        {QStringLiteral("الأرجنتين"), QStringLiteral("54"), QStringLiteral("AR")},
        {QStringLiteral("تشيلي"), QStringLiteral("56"), QStringLiteral("CL")},
        {QStringLiteral("كولومبيا"), QStringLiteral("57"), QStringLiteral("CO")},
        {QStringLiteral("بيرو"), QStringLiteral("51"), QStringLiteral("PE")},
        {QStringLiteral("فنزويلا"), QStringLiteral("58"), QStringLiteral("VE")},
        {QStringLiteral("الإكوادور"), QStringLiteral("593"), QStringLiteral("EC")},
        {QStringLiteral("بوليفيا"), QStringLiteral("591"), QStringLiteral("BO")},
        {QStringLiteral("باراغواي"), QStringLiteral("595"), QStringLiteral("PY")},
        {QStringLiteral("أوروغواي"), QStringLiteral("598"), QStringLiteral("UY")},
        {QStringLiteral("غيانا"), QStringLiteral("592"), QStringLiteral("GY")},
        {QStringLiteral("سورينام"), QStringLiteral("597"), QStringLiteral("SR")},
        {QStringLiteral("بنما"), QStringLiteral("507"), QStringLiteral("PA")},
        {QStringLiteral("كوستاريكا"), QStringLiteral("506"), QStringLiteral("CR")},
        {QStringLiteral("نيكاراغوا"), QStringLiteral("505"), QStringLiteral("NI")},
        {QStringLiteral("هندوراس"), QStringLiteral("504"), QStringLiteral("HN")},
        {QStringLiteral("السلفادور"), QStringLiteral("503"), QStringLiteral("SV")},
        {QStringLiteral("غواتيمالا"), QStringLiteral("502"), QStringLiteral("GT")},
        {QStringLiteral("بليز"), QStringLiteral("501"), QStringLiteral("BZ")},
        {QStringLiteral("كوبا"), QStringLiteral("53"), QStringLiteral("CU")},
        {QStringLiteral("جمهورية الدومينيكان"), QStringLiteral("1"), QStringLiteral("DO")},
        {QStringLiteral("هايتي"), QStringLiteral("509"), QStringLiteral("HT")},
        {QStringLiteral("جامايكا"), QStringLiteral("1"), QStringLiteral("JM")},
        {QStringLiteral("ترينيداد وتوباغو"), QStringLiteral("1"), QStringLiteral("TT")},
        {QStringLiteral("باهاماس"), QStringLiteral("1"), QStringLiteral("BS")},
        {QStringLiteral("باربادوس"), QStringLiteral("1"), QStringLiteral("BB")},
    };
    // Handing back the static object itself avoids copying the rows and keeps the address of each
    // row the same from call to call.
    return rows;
}

// Compares the text as given, without trimming it, dropping a plus sign or converting digits, so
// "+970" and " 970" both count as unknown and get the fallback row. The caller has to pass bare
// ASCII digits. The result alone does not tell a hit from a miss; comparing its dialCode with the
// argument does. The reference points into the shared table and stays valid after the call.
const CountryOption& countryOptionForDialCode(const QString& dialCode)
{
    // The reference matters here: a plain auto would copy the table into a local vector, and the
    // row returned below would dangle as soon as the function ends.
    const auto& rows = countryOptions();
    // Stops at the first match, which is what settles shared codes. For "1" it returns the US row
    // and does not get as far as DO or JM; for "7" it returns RU, so the KZ row cannot come out of
    // this function.
    for (const auto& row : rows) {
        // Whole codes are compared, not prefixes. "97" matches nothing although several codes
        // begin with it, and a full phone number such as "970" followed by more digits matches
        // nothing either.
        if (row.dialCode == dialCode)
            return row;
    }
    // Reached for an empty or unknown code. Returning a real row lets callers use the result
    // without a null check, but it relies on the table not being empty, since front() on an empty
    // vector is undefined.
    return rows.front();
}

// Reduces the query to two forms, the lower-cased text and its ASCII digits, and tests each row
// against both. The rows returned are copies, so their addresses differ from those in the table
// and the caller may reorder or drop them freely. For "20" the digits match the codes 20, 420 and
// 220, which gives EG, CZ and GM in that order.
std::vector<CountryOption> searchCountryOptions(const QString& query)
{
    // Only white space at the two ends goes; spaces inside the query stay and have to match those
    // in the name. Lower-casing lets " Ps " become "ps" and meet the ISO code "PS", which is
    // lowered in the same way below. Arabic letters have no case and pass through unchanged.
    const QString q = query.trimmed().toLower();
    // Tested after trimming, so a query of nothing but spaces also gives the full table, as a
    // copy.
    if (q.isEmpty())
        return countryOptions();

    // Only ASCII digits count: Arabic-Indic digits match no calling code.
    QString digits;
    // Digits are collected from anywhere in the query and everything between them is skipped, so
    // "+9 7-0" yields "970". Letters do not switch the code search off: "a21b2" yields "212" and
    // finds MA.
    for (const QChar c : q) {
        // An explicit range is used because QChar::isDigit() also accepts the digits of other
        // scripts, which would end up in the search text and keep it from matching the ASCII
        // codes.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }

    std::vector<CountryOption> result;
    // Each row is visited once and added at most once, even when its name, ISO code and dial code
    // all match, so the result holds no repeats and keeps the table's order.
    for (const auto& row : countryOptions()) {
        // The digits check guards the last test: contains() is true for an empty string, so
        // without it a query such as "xyz" would return every row. Codes match anywhere, not just
        // at the start, so "97" finds 970 and 971 but also 597. The ISO test can succeed only for
        // queries of one or two characters. Names are compared letter by letter, so an alef typed
        // without its hamza does not match one written with it.
        if (row.name.toLower().contains(q) || row.isoCode.toLower().contains(q)
            || (!digits.isEmpty() && row.dialCode.contains(digits)))
            result.push_back(row);
    }
    // Empty when nothing matched, as for "egypt", because the names are Arabic and the ISO codes
    // have two letters. Only an empty query falls back to the whole table.
    return result;
}

} // namespace pelvora

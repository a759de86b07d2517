/*
 * Supplies the list of stored test methods and the way from a chosen line to a loaded method. The
 * text of a line is the only link between the two: TestMethodNumber reads the number from its
 * first three characters, and LoadStoredTestMethod uses that number as the key of the stored
 * entry. Loading changes the method of channel 0 and starts no run.
 */
#include "service/test_method_list.h"

#include <vector>

#include "channel/torvane0.h"
#include "instrument/iresourcebase.h"
#include "parameters/g_database.h"
#include "platform/message_sink.h"
#include "service/service_host.h"

namespace {

// Each line must begin with its three-digit number. The order is not numeric (451 comes last), so
// a position says nothing about the number. A line beyond kTestMethodCount does not compile, while
// a missing one leaves an empty item, for which TestMethodNumber returns -1.
constexpr std::array<std::string_view, kTestMethodCount> kItems = {
    "101  calibgainX",
    "102  calibgainY",
    "103  calLPF",
    "104  cf_calib",
    "105  calCELmeter",
    "106  calCmulti10",
    "107  calCP_1g",
    "109  CAL_AC_RESIDUALS",
    "121 cal ac gain11",
    "122 cal ac gain88",
    "123 cal ac gain81",
    "124 cal ac gain18",
    "125 cal ac fasttrack",
    "133 cal ac 10mA",
    "134 cal ac 1mA",
    "135 cal ac 100uA",
    "136 cal ac 10uA",
    "137 cal ac 1uA",
    "138 cal ac 100nA",
    "139 cal ac 10nA",
    "140 cal ac 1nA",
    "144 cal ac Dunmere 1mA",
    "145 cal ac Dunmere 100uA",
    "146 cal ac Dunmere 10uA",
    "147 cal ac Dunmere 1uA",
    "148 cal ac Dunmere 100nA",
    "201  CA HiSpeed",
    "202  CA HiSpeed2",
    "203  CA standard",
    "204  CA HiStability",
    "205  step response LPF 1MHz",
    "206  step response LPF 100kHz",
    "207  step response LPF 10kHz",
    "208  step response LPF 1kHz",
    "209  step response LPF 10Hz",
    "210  step response pdac 0",
    "211  step response pdac 1",
    "212  step response pdac 2",
    "213  step response pdac 3",
    "214  step response CF 0",
    "215  step response CF 1",
    "216  step response CF 2",
    "217  step response CF 3",
    "218  step response 100Hz decoupler",
    "219  step response 5Hz decoupler",
    "301  actest logdac X",
    "302  actest logdac Y",
    "303  actest Standard Stability",
    "304  actest HiStability",
    "305  actest 100kHz Y LPF",
    "306  actest 10kHz Y LPF",
    "307  actest 1kHz Y LPF",
    "308  actest 10Hz Y LPF",
    "309  actest 100kHz X LPF",
    "310  actest 10kHz X LPF",
    "311  actest 1kHz X LPF",
    "312  actest 10Hz X LPF",
    "313  actest 100Hz Y decoupler",
    "314  actest 5Hz Y decoupler",
    "315  actest 100Hz X decoupler",
    "316  actest 5Hz X decoupler",
    "401  tesctCV",
    "402  FastChrono lopower",
    "403  FastChrono hipower",
    "404  CurrentClampTest",
    "405  IRcomp_test",
    "406  Bistat scanning",
    "407  InternQVB",
    "408  InternICS",
    "409  CRtest_100u",
    "410  ICRtestqvb_100u",
    "411  ICRtestics_100u",
    "412  CRtest_10",
    "413  CRtest_1",
    "414  CRtest_100m",
    "415  CRtest_100n",
    "421  NoiseE",
    "422  Noise_10m",
    "501  QuickCVics",
    "502  QuickCVqvb",
    "451  perftest_ac_dum4",
};

}  // namespace

const std::array<std::string_view, kTestMethodCount>& TestMethodItems() { return kItems; }

std::int32_t TestMethodNumber(std::string_view item) {
    if (item.size() < 3) return -1;
    std::int32_t number = 0;
    // Builds the number digit by digit, 1, 12, 121 for "121 cal ac gain11", and ignores whatever
    // follows the third character.
    for (std::size_t i = 0; i < 3; ++i) {
        if (item[i] < '0' || item[i] > '9') return -1;
        number = number * 10 + (item[i] - '0');
    }
    return number;
}

bool LoadStoredTestMethod(IServiceHost& host, std::int32_t number) {
    std::vector<std::uint8_t> bytes;
    // The entry is fetched before anything is touched, so a missing one leaves the channel's
    // method as it was. The number is not checked against kItems.
    if (!host.StoredEntries().GetEntry(number, bytes)) {
        host.Messages().ShowMessage(platform::MessageKind::Warning,
                                    iresourcebase::MissingEntryText(number));
        return false;
    }
    // The view only borrows the bytes, which stay alive until the function returns.
    host.GetChannel(0).GetMethodParameters().LoadFromStream(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Both window steps follow the load, so they find the new method in place.
    host.RefreshParameterGrid();
    host.SelectTechniqueNode();
    return true;
}

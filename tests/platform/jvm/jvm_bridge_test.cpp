// The platform bridge on a real Java VM: PlatformSystem's calls go through the
// JNI bridge into AppActivity (java/, compiled by javac at build time), which
// records what it is called with. The VM runs with -Xcheck:jni, so a JNI call
// made with an exception pending or a local reference leak shows up in the
// VM's own messages, which the test collects.
#include <gtest/gtest.h>

#ifdef DS_JVM_MISSING

TEST(JvmBridge, NeedsAJdk) { GTEST_SKIP() << "no Java VM to test the bridge on: " << DS_JVM_MISSING; }

#else

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/jni/jni_bridge.h"
#include "platform/platform_system.h"

// The VM catches its own faults through SIGSEGV (null checks, safepoints);
// the sanitizer must leave that signal to it, and what the VM keeps for the
// process's life is not a leak.
extern "C" const char* __asan_default_options() { return "handle_segv=0:detect_leaks=0:allow_user_segv_handler=1"; }

namespace {

struct JavaVmUnderTest {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    std::string error;
};

std::mutex& vmOutputMutex() {
    static std::mutex m;
    return m;
}
std::string& vmOutput() {
    static std::string s;
    return s;
}

// Everything the VM prints (its warnings included) comes here.
jint JNICALL collectVmOutput(FILE*, const char* format, va_list args) {
    char buf[2048];
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    std::lock_guard<std::mutex> lock(vmOutputMutex());
    vmOutput() += buf;
    return n;
}

std::string takeVmOutput() {
    std::lock_guard<std::mutex> lock(vmOutputMutex());
    return std::exchange(vmOutput(), std::string());
}

// A process can hold one VM only: made on first use, kept until the end.
JavaVmUnderTest& javaVm() {
    static JavaVmUnderTest made = [] {
        JavaVmUnderTest v;
        std::string classPath = std::string("-Djava.class.path=") + DS_JAVA_CLASS_DIR;
        JavaVMOption options[] = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("-Xrs"), nullptr},
            {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
            {const_cast<char*>("-Xmx64m"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&collectVmOutput)},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = jint(std::size(options));
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        void* env = nullptr;
        const jint rc = JNI_CreateJavaVM(&v.vm, &env, &args);
        if (rc != JNI_OK) v.error = "JNI_CreateJavaVM failed with " + std::to_string(rc);
        v.env = static_cast<JNIEnv*>(env);
        return v;
    }();
    return made;
}

// A bridge that sends the activity's calls to another class, to see the game
// meet a host whose activity lacks the methods.
class RedirectingBridge : public eng::NativeBridge {
public:
    RedirectingBridge(JavaVM* vm, std::string toClass) : inner_(vm), toClass_(std::move(toClass)) {}
    const char* name() const override { return "redirecting"; }
    std::unique_ptr<eng::NativeMethod> findStaticMethod(const std::string& className, const std::string& methodName,
                                                        const std::string& signature) override {
        return inner_.findStaticMethod(className == AppActivityClassName ? toClass_ : className, methodName,
                                       signature);
    }

private:
    eng::JniBridge inner_;
    std::string toClass_;
};

class JvmBridge : public ::testing::Test {
protected:
    void SetUp() override {
        JavaVmUnderTest& v = javaVm();
        ASSERT_TRUE(v.vm && v.env) << v.error;
        vm = v.vm;
        env = v.env;
        oldSink = eng::setLogSink([this](eng::LogLevel level, const std::string& tag, const std::string& line) {
            if (level == eng::LogLevel::Error) errors.push_back(tag + ": " + line);
        });
        PlatformSystem::reset();
        // As the phone's initialisation hook would, from the environment it is given.
        std::unique_ptr<eng::JniBridge> bridge = eng::JniBridge::forEnvironment(env);
        ASSERT_TRUE(bridge);
        eng::setNativeBridge(std::move(bridge));
        javaCalls();  // forget what earlier tests did
        takeVmOutput();
    }
    void TearDown() override {
        eng::setNativeBridge(nullptr);
        PlatformSystem::reset();
        eng::setLogSink(oldSink);
        EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
        const std::string said = takeVmOutput();
        EXPECT_EQ(said.find("WARNING"), std::string::npos) << "the VM (-Xcheck:jni) complained:\n" << said;
    }

    // What AppActivity was called with since the last look, one entry a call.
    std::vector<std::string> javaCalls() {
        jclass cls = env->FindClass("org/drawingschool/app/AppActivity");
        EXPECT_TRUE(cls);
        if (!cls) return {};
        jmethodID take = env->GetStaticMethodID(cls, "takeCalls", "()Ljava/lang/String;");
        auto s = static_cast<jstring>(env->CallStaticObjectMethod(cls, take));
        EXPECT_FALSE(env->ExceptionCheck());
        const char* chars = env->GetStringUTFChars(s, nullptr);
        std::string all(chars);
        env->ReleaseStringUTFChars(s, chars);
        env->DeleteLocalRef(s);
        env->DeleteLocalRef(cls);
        std::vector<std::string> out;
        for (size_t start = 0; !all.empty() && start <= all.size();) {
            size_t nl = all.find('\n', start);
            if (nl == std::string::npos) nl = all.size();
            out.push_back(all.substr(start, nl - start));
            start = nl + 1;
        }
        return out;
    }

    size_t methodErrors() const {
        size_t n = 0;
        for (const auto& e : errors) n += e == "PlatformSystem: get java method error.";
        return n;
    }

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    std::vector<std::string> errors;
    eng::LogSink oldSink;
};

TEST_F(JvmBridge, OnUrlOpensTheDeveloperPageWhateverItIsGiven) {
    PlatformSystem* platform = PlatformSystem::getInstance();
    ASSERT_NE(platform, nullptr);
    javaCalls();
    for (const char* given : {"", "x", "https://elsewhere.example/page"}) {
        SCOPED_TRACE(given);
        platform->onURL(given);
        EXPECT_EQ(javaCalls(), std::vector<std::string>{std::string("openURL ") + developerPageUrl});
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(JvmBridge, OneInstanceAsksForTheLanguageOnce) {
    EXPECT_EQ(PlatformSystem::peekInstance(), nullptr);
    PlatformSystem* first = PlatformSystem::getInstance();
    PlatformSystem* second = PlatformSystem::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(javaCalls(), std::vector<std::string>{"getLanguage"});
}

TEST_F(JvmBridge, OnAdviceOpensTheStoreAndMakesNoInstance) {
    PlatformSystem::onAdvice();
    EXPECT_EQ(javaCalls(), std::vector<std::string>{"openPlayStroreUrl"});
    EXPECT_EQ(PlatformSystem::peekInstance(), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JvmBridge, AMissingMethodIsLoggedOncePerCallAndTheCallerGoesOn) {
    struct Case {
        const char* host;  // the class the activity's calls go to
    } hosts[] = {{"org/drawingschool/test/LackingActivity"}, {"org/drawingschool/test/NoSuchActivity"}};
    for (const Case& c : hosts) {
        SCOPED_TRACE(c.host);
        eng::setNativeBridge(std::make_unique<RedirectingBridge>(vm, c.host));
        PlatformSystem::reset();
        errors.clear();

        PlatformSystem::onAdvice();
        EXPECT_EQ(methodErrors(), 1u);
        EXPECT_FALSE(env->ExceptionCheck());
        // Making the instance still works without getLanguage; onURL is not
        // found either (the host's openURL takes an int).
        PlatformSystem* platform = PlatformSystem::getInstance();
        ASSERT_NE(platform, nullptr);
        EXPECT_EQ(methodErrors(), 2u);
        platform->onURL("");
        EXPECT_EQ(methodErrors(), 3u);
        EXPECT_EQ(errors.size(), 3u) << "nothing else is reported";
        EXPECT_FALSE(env->ExceptionCheck());
    }
    // The VM is as healthy as before: the real activity answers again.
    eng::setNativeBridge(std::make_unique<eng::JniBridge>(vm));
    PlatformSystem::onAdvice();
    EXPECT_EQ(javaCalls(), std::vector<std::string>{"openPlayStroreUrl"});
}

TEST_F(JvmBridge, ManyCallsReleaseTheirLocalReferences) {
    // The test thread has no Java frame that would free them: every reference
    // the bridge forgot would pile up until -Xcheck:jni warns.
    PlatformSystem* platform = PlatformSystem::getInstance();
    ASSERT_NE(platform, nullptr);
    for (int i = 0; i < 200; ++i) {
        platform->onURL("");
        PlatformSystem::onAdvice();
    }
    EXPECT_EQ(javaCalls().size(), 1u + 400u);
    eng::JniBridge bridge(vm);
    for (int i = 0; i < 200; ++i) {
        auto m = bridge.findStaticMethod("org/drawingschool/test/Misbehaving", "echo",
                                         "(Ljava/lang/String;)Ljava/lang/String;");
        ASSERT_TRUE(m);
        m->call({"a"});
    }
    EXPECT_EQ(env->EnsureLocalCapacity(16), JNI_OK);
}

TEST_F(JvmBridge, StringsCrossAsModifiedUtf8) {
    eng::JniBridge bridge(vm);
    auto echo = bridge.findStaticMethod("org/drawingschool/test/Misbehaving", "echo",
                                        "(Ljava/lang/String;)Ljava/lang/String;");
    ASSERT_TRUE(echo);
    const struct {
        std::string in;
        std::string javaSees;  // UTF-16 length and code points, as Java counts them
    } cases[] = {
        {"https://a.example/?q=1", "22:68 74 74 70 73 3a 2f 2f 61 2e 65 78 61 6d 70 6c 65 2f 3f 71 3d 31 "},
        {"caf\xc3\xa9", "4:63 61 66 e9 "},
        {std::string("a\0b", 3), "3:61 0 62 "},
        {"\xf0\x9f\x8e\xa8", "2:1f3a8 "},  // one character above U+FFFF: two UTF-16 units
        {"bad\xff", "4:62 61 64 fffd "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.javaSees);
        const std::string back = echo->call({c.in});
        const size_t bar = back.find('|');
        ASSERT_NE(bar, std::string::npos) << back;
        EXPECT_EQ(back.substr(0, bar), c.javaSees);
        const std::string expectedBack = c.in == "bad\xff" ? std::string("bad\xef\xbf\xbd") : c.in;
        EXPECT_EQ(back.substr(bar + 1), expectedBack) << "and back to standard UTF-8";
    }
}

TEST_F(JvmBridge, HostFailuresStayInTheHost) {
    eng::JniBridge bridge(vm);
    const char* cls = "org/drawingschool/test/Misbehaving";
    auto fail = bridge.findStaticMethod(cls, "fail", "()V");
    ASSERT_TRUE(fail);
    EXPECT_EQ(fail->call({}), "");
    EXPECT_FALSE(env->ExceptionCheck()) << "the host's exception is cleared";
    auto failWithResult = bridge.findStaticMethod(cls, "failWithResult", "()Ljava/lang/String;");
    ASSERT_TRUE(failWithResult);
    EXPECT_EQ(failWithResult->call({}), "");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("the host gave up"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("no answer"), std::string::npos) << errors[1];

    auto nothing = bridge.findStaticMethod(cls, "nothing", "()Ljava/lang/String;");
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->call({}), "") << "a null string is an empty one";

    // Calls the bridge refuses before Java sees them.
    auto two = bridge.findStaticMethod(cls, "twoArguments", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->call({"a", "b"}), "a+b");
    errors.clear();
    EXPECT_EQ(two->call({"a"}), "");
    EXPECT_EQ(errors.size(), 1u) << "a wrong argument count is logged and not called";
    EXPECT_FALSE(bridge.findStaticMethod(cls, "echo", "(I)Ljava/lang/String;"));
    EXPECT_EQ(errors.size(), 2u) << "a signature the bridge cannot call is logged";
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JvmBridge, AThreadNotAttachedToTheVmFindsNothing) {
    std::unique_ptr<eng::NativeMethod> found;
    std::thread([&] {
        eng::JniBridge bridge(vm);
        found = bridge.findStaticMethod(AppActivityClassName, kOpenStoreMethod, kOpenStoreSignature);
    }).join();
    EXPECT_FALSE(found);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(javaCalls().empty());
    EXPECT_FALSE(eng::JniBridge::forEnvironment(nullptr)) << "no environment, no bridge";
    EXPECT_EQ(errors.size(), 2u);
}

}  // namespace

#endif

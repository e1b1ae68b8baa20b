// The .NET side of the interoperability tests: "write DIR" writes every stored graph with the
// serializer of the platform, "check DIR" reads the same files (written by us) and compares them with
// the same sample values. Each checked file prints one line, "OK name" or "FAIL name: why".
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

namespace MERAK.LQ {
public static class AccentData {
    [Serializable] public struct TimeRecord { public int count; public DateTime time; }
    [Serializable] public class AccentRecord {
        public string id; public float percent; public int coverage; public bool triggered;
        public TimeRecord lastShown, firstTriggered, lastIgnored, lastTaught, lastFixed;
        public HashSet<string> dialects;
    }
}
public static class VoicePrint {
    [Serializable] public class PersistedEntry { public string key; public float accuracy; public int attempts; public float coverage; }
}
}

namespace MERAK.LQ.Content {
public static class CachedLessons {
    [Serializable] public class Data {
        public CachedLessonQueue main;
        public Dictionary<string, CachedLessonQueue> tags;
        public Dictionary<string, CachedLessonQueue> accents;
    }
}
[Serializable] public class CachedLessonQueue {
    [Serializable] public class Lesson { public float score; public string id; }
    public int size; public List<Lesson> lessons; public HashSet<string> ids;
}
public class FastDB {
    public enum DataType { INT, LONG, FLOAT, HEAP }
    [Serializable] public class Column { public string Name; public DataType DataType; }
    [Serializable] public class MetaData {
        public Column[] columns; public long[] offsets; public long count; public bool initialized; public string version;
    }
}
}

namespace Tavimo.Peer {
using MERAK.LQ;
using MERAK.LQ.Content;

public static class Samples {
    // 2021-03-04 05:06:07.0000008 as ticks; the same numbers are in the C++ tests.
    public const long Ticks = 637504143670000008L;

    static AccentData.TimeRecord Time(int count, DateTimeKind kind) {
        return new AccentData.TimeRecord { count = count, time = count == 0 ? DateTime.MinValue : new DateTime(Ticks + count, kind) };
    }

    public static Dictionary<string, AccentData.AccentRecord> Accents() {
        var d = new Dictionary<string, AccentData.AccentRecord>();
        d["silent_h"] = new AccentData.AccentRecord {
            id = "silent_h", percent = 0.75f, coverage = 12, triggered = true,
            lastShown = Time(0, DateTimeKind.Unspecified), firstTriggered = Time(7, DateTimeKind.Local),
            lastIgnored = Time(9, DateTimeKind.Local), lastTaught = Time(9, DateTimeKind.Local), lastFixed = Time(3, DateTimeKind.Utc),
            dialects = new HashSet<string> { "es", "fr" } };
        d["th_fronting"] = new AccentData.AccentRecord {
            id = "th_fronting", percent = 0f, coverage = 0, triggered = false,
            lastShown = Time(0, DateTimeKind.Unspecified), firstTriggered = Time(0, DateTimeKind.Unspecified),
            lastIgnored = Time(0, DateTimeKind.Unspecified), lastTaught = Time(0, DateTimeKind.Unspecified), lastFixed = Time(0, DateTimeKind.Unspecified),
            dialects = new HashSet<string>() };
        return d;
    }

    public static List<VoicePrint.PersistedEntry> Voice() {
        return new List<VoicePrint.PersistedEntry> {
            new VoicePrint.PersistedEntry { key = "æ", accuracy = 0.5f, attempts = 0, coverage = 0f },
            new VoicePrint.PersistedEntry { key = "θ", accuracy = 0.25f, attempts = 4, coverage = 0.4f },
            new VoicePrint.PersistedEntry { key = "ŋ", accuracy = 1f, attempts = 11, coverage = 1f } };
    }

    static CachedLessonQueue Queue(int size, params object[] pairs) {
        var q = new CachedLessonQueue { size = size, lessons = new List<CachedLessonQueue.Lesson>(), ids = new HashSet<string>() };
        for (int i = 0; i < pairs.Length; i += 2) {
            q.lessons.Add(new CachedLessonQueue.Lesson { id = (string)pairs[i], score = (float)pairs[i + 1] });
            q.ids.Add((string)pairs[i]);
        }
        return q;
    }

    public static CachedLessons.Data Cache() {
        var data = new CachedLessons.Data { main = Queue(20, "L1", 9.5f, "L2", -1.25f),
            tags = new Dictionary<string, CachedLessonQueue>(), accents = new Dictionary<string, CachedLessonQueue>() };
        data.tags["travel"] = Queue(3, "L7", 3f);
        data.tags["business"] = Queue(3);
        return data;
    }

    public static FastDB.MetaData Meta() {
        return new FastDB.MetaData {
            columns = new[] { new FastDB.Column { Name = "key", DataType = FastDB.DataType.HEAP },
                              new FastDB.Column { Name = "uses", DataType = FastDB.DataType.INT },
                              new FastDB.Column { Name = "score", DataType = FastDB.DataType.FLOAT },
                              new FastDB.Column { Name = "stamp", DataType = FastDB.DataType.LONG } },
            offsets = new long[] { 1000, 1016, 1024, 1032 }, count = 2, initialized = true, version = "d41d8cd9" };
    }

    public static string HeapText() { return "héllo wörld"; }
    public static string[] HeapArray() { return new[] { "a", null, "ccc" }; }
    public static List<string> HeapList() { return new List<string> { "HELLO", "WORLD" }; }
}

public static class Program {
    static void Write(string path, object graph) {
        using (var f = File.Create(path)) new BinaryFormatter().Serialize(f, graph);
    }
    static object Read(string path) {
        using (var f = File.OpenRead(path)) return new BinaryFormatter().Deserialize(f);
    }

    // A complete column store of two rows: metadata block, column areas, then the heap.
    static void WriteFastDB(string path) {
        var meta = Samples.Meta();
        var widths = new[] { 8, 4, 4, 8 };
        var probe = new MemoryStream();
        new BinaryFormatter().Serialize(probe, meta);
        long running = probe.Length;
        for (int c = 0; c < 4; ++c) { meta.offsets[c] = running; running += meta.count * widths[c]; }
        using (var f = new FileStream(path, FileMode.Create)) {
            var bf = new BinaryFormatter();
            bf.Serialize(f, meta);
            f.SetLength(running);
            var w = new BinaryWriter(f);
            string[] keys = { "APPLE", "PEAR" };
            for (int row = 0; row < 2; ++row) {
                f.Position = f.Length; long at = f.Position; bf.Serialize(f, keys[row]);
                f.Position = meta.offsets[0] + row * 8; w.Write(at);
                f.Position = meta.offsets[1] + row * 4; w.Write(row + 5);
                f.Position = meta.offsets[2] + row * 4; w.Write(row + 0.5f);
                f.Position = meta.offsets[3] + row * 8; w.Write((long)row << 40);
            }
            w.Flush();
        }
    }

    static string Same<T>(T a, T b, string what) { return Equals(a, b) ? null : what + ": " + a + " != " + b; }

    static string CheckTime(AccentData.TimeRecord a, AccentData.TimeRecord b, string what) {
        if (a.count != b.count) return what + ".count";
        if (a.time.Ticks != b.time.Ticks || a.time.Kind != b.time.Kind) return what + ".time " + a.time.Ticks + "/" + a.time.Kind + " != " + b.time.Ticks + "/" + b.time.Kind;
        return null;
    }

    static string SameSet(HashSet<string> a, HashSet<string> b, string what) {
        if (a == null || b == null) return what + " is null";
        return a.SetEquals(b) ? null : what + " differs";
    }

    static string CheckAccents(object graph) {
        var got = (Dictionary<string, AccentData.AccentRecord>)graph;
        var want = Samples.Accents();
        if (got.Count != want.Count) return "count " + got.Count;
        foreach (var pair in want) {
            AccentData.AccentRecord a;
            if (!got.TryGetValue(pair.Key, out a)) return "missing " + pair.Key;
            var b = pair.Value;
            var why = Same(a.id, b.id, "id") ?? Same(a.percent, b.percent, "percent") ?? Same(a.coverage, b.coverage, "coverage")
                ?? Same(a.triggered, b.triggered, "triggered") ?? CheckTime(a.lastShown, b.lastShown, "lastShown")
                ?? CheckTime(a.firstTriggered, b.firstTriggered, "firstTriggered") ?? CheckTime(a.lastIgnored, b.lastIgnored, "lastIgnored")
                ?? CheckTime(a.lastTaught, b.lastTaught, "lastTaught") ?? CheckTime(a.lastFixed, b.lastFixed, "lastFixed")
                ?? SameSet(a.dialects, b.dialects, "dialects");
            if (why != null) return pair.Key + " " + why;
        }
        if (!got.ContainsKey("silent_h")) return "lookup by key fails";
        return null;
    }

    static string CheckVoice(object graph) {
        var got = (List<VoicePrint.PersistedEntry>)graph;
        var want = Samples.Voice();
        if (got.Count != want.Count) return "count " + got.Count;
        for (int i = 0; i < want.Count; ++i) {
            var why = Same(got[i].key, want[i].key, "key") ?? Same(got[i].accuracy, want[i].accuracy, "accuracy")
                ?? Same(got[i].attempts, want[i].attempts, "attempts") ?? Same(got[i].coverage, want[i].coverage, "coverage");
            if (why != null) return i + " " + why;
        }
        return null;
    }

    static string CheckQueue(CachedLessonQueue a, CachedLessonQueue b, string what) {
        if (a == null) return what + " is null";
        if (a.size != b.size) return what + ".size";
        if (a.lessons == null || a.lessons.Count != b.lessons.Count) return what + ".lessons";
        for (int i = 0; i < b.lessons.Count; ++i)
            if (a.lessons[i].id != b.lessons[i].id || a.lessons[i].score != b.lessons[i].score) return what + ".lessons[" + i + "]";
        return SameSet(a.ids, b.ids, what + ".ids");
    }

    static string CheckQueues(Dictionary<string, CachedLessonQueue> a, Dictionary<string, CachedLessonQueue> b, string what) {
        if (a == null || a.Count != b.Count) return what + " count";
        foreach (var pair in b) {
            CachedLessonQueue q;
            if (!a.TryGetValue(pair.Key, out q)) return what + " missing " + pair.Key;
            var why = CheckQueue(q, pair.Value, what + "." + pair.Key);
            if (why != null) return why;
        }
        return null;
    }

    static string CheckCache(object graph) {
        var got = (CachedLessons.Data)graph;
        var want = Samples.Cache();
        return CheckQueue(got.main, want.main, "main") ?? CheckQueues(got.tags, want.tags, "tags")
            ?? CheckQueues(got.accents, want.accents, "accents");
    }

    static string CheckMeta(FastDB.MetaData got, FastDB.MetaData want) {
        if (got.columns == null || got.columns.Length != want.columns.Length) return "columns";
        for (int i = 0; i < want.columns.Length; ++i)
            if (got.columns[i].Name != want.columns[i].Name || got.columns[i].DataType != want.columns[i].DataType) return "column " + i;
        if (got.offsets == null || got.offsets.Length != want.offsets.Length) return "offsets";
        for (int i = 0; i < want.offsets.Length; ++i) if (got.offsets[i] != want.offsets[i]) return "offset " + i;
        return Same(got.count, want.count, "count") ?? Same(got.initialized, want.initialized, "initialized")
            ?? Same(got.version, want.version, "version");
    }

    static string CheckStrings(IList<string> got, IList<string> want) {
        if (got.Count != want.Count) return "count " + got.Count;
        for (int i = 0; i < want.Count; ++i) if (got[i] != want[i]) return "item " + i;
        return null;
    }

    static string CheckFastDB(string path) {
        var bytes = File.ReadAllBytes(path);
        var stream = new MemoryStream(bytes);
        var meta = (FastDB.MetaData)new BinaryFormatter().Deserialize(stream);
        if (meta.columns.Length != 4 || meta.count != 2 || !meta.initialized) return "metadata";
        var reader = new BinaryReader(stream);
        string[] keys = { "APPLE", "PEAR" };
        for (int row = 0; row < 2; ++row) {
            stream.Position = meta.offsets[0] + row * 8;
            stream.Position = reader.ReadInt64();
            var key = new BinaryFormatter().Deserialize(stream) as string;
            if (key != keys[row]) return "key " + row;
            stream.Position = meta.offsets[1] + row * 4;
            if (reader.ReadInt32() != row + 5) return "uses " + row;
            stream.Position = meta.offsets[2] + row * 4;
            if (reader.ReadSingle() != row + 0.5f) return "score " + row;
            stream.Position = meta.offsets[3] + row * 8;
            if (reader.ReadInt64() != (long)row << 40) return "stamp " + row;
        }
        return null;
    }

    static int Check(string dir) {
        var checks = new List<KeyValuePair<string, Func<string, string>>> {
            new KeyValuePair<string, Func<string, string>>("accentdata", p => CheckAccents(Read(p))),
            new KeyValuePair<string, Func<string, string>>("voiceprint", p => CheckVoice(Read(p))),
            new KeyValuePair<string, Func<string, string>>("cachelist", p => CheckCache(Read(p))),
            new KeyValuePair<string, Func<string, string>>("metadata", p => CheckMeta((FastDB.MetaData)Read(p), Samples.Meta())),
            new KeyValuePair<string, Func<string, string>>("heap_text", p => Same((string)Read(p), Samples.HeapText(), "text")),
            new KeyValuePair<string, Func<string, string>>("heap_array", p => CheckStrings((string[])Read(p), Samples.HeapArray())),
            new KeyValuePair<string, Func<string, string>>("heap_list", p => CheckStrings((List<string>)Read(p), Samples.HeapList())),
            new KeyValuePair<string, Func<string, string>>("history", CheckFastDB),
        };
        int failures = 0;
        foreach (var check in checks) {
            string why;
            try { why = check.Value(Path.Combine(dir, check.Key)); } catch (Exception e) { why = e.GetType().Name + " " + e.Message; }
            if (why == null) Console.WriteLine("OK " + check.Key);
            else { Console.WriteLine("FAIL " + check.Key + ": " + why.Replace('\n', ' ')); ++failures; }
        }
        return failures == 0 ? 0 : 1;
    }

    public static int Main(string[] args) {
        if (args.Length != 2) { Console.Error.WriteLine("usage: write|check DIR"); return 2; }
        var dir = args[1];
        if (args[0] == "check") return Check(dir);
        Directory.CreateDirectory(dir);
        Write(Path.Combine(dir, "accentdata"), Samples.Accents());
        Write(Path.Combine(dir, "voiceprint"), Samples.Voice());
        Write(Path.Combine(dir, "cachelist"), Samples.Cache());
        Write(Path.Combine(dir, "metadata"), Samples.Meta());
        Write(Path.Combine(dir, "heap_text"), Samples.HeapText());
        Write(Path.Combine(dir, "heap_array"), Samples.HeapArray());
        Write(Path.Combine(dir, "heap_list"), Samples.HeapList());
        WriteFastDB(Path.Combine(dir, "history"));
        return 0;
    }
}
}

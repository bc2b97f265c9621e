// An accessibility client that reads one program's windows as a screen reader does, over and over:
// every accessible object of the application with the given process id, its name, role, states,
// relations, actions, text and parent, then its children, every 100 ms. It listens to
// the program's events as well, so the program announces its changes on the bus the way it does
// for a screen reader. Nothing but the interfaces an object has is kept from one read to the next:
// every name, state, child and text read is a request the program answers.
//
//   accessibility_walker PID
//
// Prints "walking" once it has listened, "walked N" after each walk that found the program (N
// objects read), and on SIGTERM or SIGINT one line of counts:
// "walks W objects O most M errors E events V" (walks that found the program, objects read, the
// most read in one walk, requests refused or timed out, events heard), then exits 0.
#include <atspi/atspi.h>
#include <glib-unix.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

enum { walkInterval = 100, deepest = 40, mostObjects = 4000 };

static GMainLoop* loop;
static guint processId;
static guint64 walks;
static guint64 objects;
static guint64 errors;
static guint64 events;
static guint readThisWalk;
static guint mostInOneWalk;

static void count(GError** error)
{
    if (*error) {
        ++errors;
        g_clear_error(error);
    }
}

static void readText(AtspiAccessible* object)
{
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text)
        return;
    GError* error = NULL;
    const gint length = atspi_text_get_character_count(text, &error);
    count(&error);
    g_free(atspi_text_get_text(text, 0, length > 0 ? length : -1, &error));
    count(&error);
    const gint caret = atspi_text_get_caret_offset(text, &error);
    count(&error);
    (void)caret;
    g_object_unref(text);
}

static void readActions(AtspiAccessible* object)
{
    AtspiAction* action = atspi_accessible_get_action_iface(object);
    if (!action)
        return;
    GError* error = NULL;
    const gint actions = atspi_action_get_n_actions(action, &error);
    count(&error);
    for (gint index = 0; index < actions; ++index) {
        g_free(atspi_action_get_action_name(action, index, &error));
        count(&error);
    }
    g_object_unref(action);
}

static void readRelations(AtspiAccessible* object)
{
    GError* error = NULL;
    GArray* relations = atspi_accessible_get_relation_set(object, &error);
    count(&error);
    if (!relations)
        return;
    for (guint index = 0; index < relations->len; ++index) {
        AtspiRelation* relation = g_array_index(relations, AtspiRelation*, index);
        const gint targets = atspi_relation_get_n_targets(relation);
        for (gint target = 0; target < targets; ++target) {
            AtspiAccessible* other = atspi_relation_get_target(relation, target);
            if (other) {
                g_free(atspi_accessible_get_name(other, &error));
                count(&error);
                g_object_unref(other);
            }
        }
        g_object_unref(relation);
    }
    g_array_free(relations, TRUE);
}

static void readParent(AtspiAccessible* object)
{
    GError* error = NULL;
    AtspiAccessible* parent = atspi_accessible_get_parent(object, &error);
    count(&error);
    if (parent)
        g_object_unref(parent);
}

static void walk(AtspiAccessible* object, int depth)
{
    if (depth > deepest || readThisWalk >= mostObjects)
        return;
    ++readThisWalk;
    ++objects;
    GError* error = NULL;
    g_free(atspi_accessible_get_name(object, &error));
    count(&error);
    g_free(atspi_accessible_get_role_name(object, &error));
    count(&error);
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    if (states) {
        GArray* list = atspi_state_set_get_states(states);
        if (list)
            g_array_free(list, TRUE);
        g_object_unref(states);
    }
    GArray* interfaces = atspi_accessible_get_interfaces(object);
    if (interfaces) {
        for (guint index = 0; index < interfaces->len; ++index)
            g_free(g_array_index(interfaces, gchar*, index));
        g_array_free(interfaces, TRUE);
    }
    readRelations(object);
    readActions(object);
    readText(object);
    readParent(object);

    const gint children = atspi_accessible_get_child_count(object, &error);
    count(&error);
    for (gint index = 0; index < children; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, index, &error);
        count(&error);
        if (!child)
            continue;
        walk(child, depth + 1);
        g_object_unref(child);
    }
}

// The program's application object on the bus, or NULL while it has none.
static AtspiAccessible* findApplication(void)
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return NULL;
    atspi_accessible_clear_cache(desktop);
    AtspiAccessible* found = NULL;
    GError* error = NULL;
    const gint applications = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (gint index = 0; index < applications && !found; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, &error);
        g_clear_error(&error);
        if (!application)
            continue;
        if (atspi_accessible_get_process_id(application, &error) == processId)
            found = application;
        else
            g_object_unref(application);
        g_clear_error(&error);
    }
    g_object_unref(desktop);
    return found;
}

static gboolean walkOnce(gpointer unused)
{
    (void)unused;
    AtspiAccessible* application = findApplication();
    if (application) {
        // Which interfaces an object has never changes: kept for the walk, so each object's
        // interfaces are asked for once rather than once for each one tried.
        atspi_accessible_set_cache_mask(application, ATSPI_CACHE_INTERFACES);
        atspi_accessible_clear_cache(application);
        ++walks;
        readThisWalk = 0;
        walk(application, 0);
        if (readThisWalk > mostInOneWalk)
            mostInOneWalk = readThisWalk;
        printf("walked %u\n", readThisWalk);
        fflush(stdout);
        g_object_unref(application);
    }
    // The next walk a moment after this one ended, however long it took.
    g_timeout_add(walkInterval, walkOnce, NULL);
    return G_SOURCE_REMOVE;
}

static void heard(AtspiEvent* event, void* unused)
{
    (void)unused;
    ++events;
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

static gboolean stop(gpointer unused)
{
    (void)unused;
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
}

int main(int argc, char** argv)
{
    // Ends with the test that started it, however that ends.
    const pid_t starter = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != starter)
        return 1;
    if (argc != 2 || (processId = (guint)strtoul(argv[1], NULL, 10)) == 0) {
        fprintf(stderr, "usage: accessibility_walker PID\n");
        return 2;
    }
    if (atspi_init() < 0) {
        fprintf(stderr, "accessibility_walker: no accessibility bus\n");
        return 1;
    }
    // A busy program answers late; a request it never answers must not hold the walk for long.
    atspi_set_timeout(2000, 15000);

    // What a screen reader listens to, so the program sends its events too.
    static const char* const kinds[] = {"object:children-changed", "object:state-changed", "object:property-change",
        "object:text-changed", "object:text-caret-moved", "object:selection-changed",
        "object:active-descendant-changed", "object:visible-data-changed", "window:", "focus:"};
    AtspiEventListener* listener = atspi_event_listener_new(heard, NULL, NULL);
    for (size_t index = 0; index < sizeof kinds / sizeof *kinds; ++index) {
        GError* error = NULL;
        if (!atspi_event_listener_register(listener, kinds[index], &error)) {
            fprintf(stderr, "accessibility_walker: cannot listen to %s: %s\n", kinds[index],
                error ? error->message : "no reason given");
            g_clear_error(&error);
            return 1;
        }
    }

    loop = g_main_loop_new(NULL, FALSE);
    g_unix_signal_add(SIGTERM, stop, NULL);
    g_unix_signal_add(SIGINT, stop, NULL);
    g_idle_add(walkOnce, NULL);
    printf("walking\n");
    fflush(stdout);
    g_main_loop_run(loop);

    printf("walks %" G_GUINT64_FORMAT " objects %" G_GUINT64_FORMAT " most %u errors %" G_GUINT64_FORMAT
           " events %" G_GUINT64_FORMAT "\n",
        walks, objects, mostInOneWalk, errors, events);
    fflush(stdout);
    g_object_unref(listener);
    return 0;
}

// Debug drawing of the world (Box2D's debug draw through the 2-D primitives) and of one body.
#include "physics/physics_debug_draw.h"

#include <algorithm>
#include <cmath>

#include "graphics/graphics_core.h"
#include "graphics/primitives_2d.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

// Turns Box2D's shapes, joints and axes into coloured 2-D primitives. DrawDebug picks the
// categories and starts Box2D's walk of the world, which calls back into the CPhysicsDebugRender
// methods; these scale world coordinates by InverseScale before drawing. PhysicsObject_DrawDebug
// takes another path: it walks one body's fixtures and joints itself and draws in whatever colour
// is current.
uint32_t PhysicsDebug_Colour(const b2Color& colour) {
  auto channel = [](float c) -> uint32_t {
    // Written as a negation so that NaN gives 0 too, like zero and negative values.
    if (!(c > 0)) return 0;
    // 0.5 gives 128, while 1.0 gives 256 and is held to 255 below, so it cannot spill into the
    // next channel.
    const float v = c * 256.0f;
    return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
  };
  return channel(colour.r) | (channel(colour.g) << 8) | (channel(colour.b) << 16);
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  const float f = m_pWorld->InverseScale();
  GR_Draw_SetColour(PhysicsDebug_Colour(colour));
  for (int32 i = 0; i < count; ++i) {
    const b2Vec2& a = v[i];
    // The remainder closes the outline: with 4 vertices the last line runs from v[3] to v[0].
    const b2Vec2& b = v[(i + 1) % count];
    GR_Draw_Line(a.x * f, a.y * f, b.x * f, b.y * f);
  }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  const float f = m_pWorld->InverseScale();
  GR_Draw_SetColour(PhysicsDebug_Colour(colour));
  // A fan from v[0], which works because Box2D's polygons are convex: 4 vertices give triangles
  // (0, 1, 2) and (0, 2, 3), and fewer than 3 give none.
  for (int32 i = 1; i + 1 < count; ++i)
    GR_Draw_Triangle(v[0].x * f, v[0].y * f, v[i].x * f, v[i].y * f, v[i + 1].x * f, v[i + 1].y * f, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float r, const b2Color& colour) {
  const float f = m_pWorld->InverseScale();
  GR_Draw_SetColour(PhysicsDebug_Colour(colour));
  GR_Draw_Ellipse((c.x - r) * f, (c.y - r) * f, (c.x + r) * f, (c.y + r) * f, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float r, const b2Vec2&, const b2Color& colour) {
  const float f = m_pWorld->InverseScale();
  GR_Draw_SetColour(PhysicsDebug_Colour(colour));
  GR_Draw_Ellipse((c.x - r) * f, (c.y - r) * f, (c.x + r) * f, (c.y + r) * f, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
  const float f = m_pWorld->InverseScale();
  GR_Draw_SetColour(PhysicsDebug_Colour(colour));
  GR_Draw_Line(p1.x * f, p1.y * f, p2.x * f, p2.y * f);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
  const float f = m_pWorld->InverseScale();
  // In world units, so the drawn axes grow and shrink with the world's scale.
  constexpr float kAxis = 0.4f;
  const b2Vec2 p = xf.p;
  const b2Vec2 x = p + kAxis * xf.q.GetXAxis();
  const b2Vec2 y = p + kAxis * xf.q.GetYAxis();
  // Red is the lowest byte, so the x axis is red and the y axis blue.
  GR_Draw_SetColour(255);
  GR_Draw_Line(p.x * f, p.y * f, x.x * f, x.y * f);
  GR_Draw_SetColour(0xff0000);
  GR_Draw_Line(p.x * f, p.y * f, y.x * f, y.y * f);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float, const b2Color& colour) {
  const float f = m_pWorld->InverseScale();
  GR_Draw_Point_Colour(p.x * f, p.y * f, PhysicsDebug_Colour(colour));
}

void CPhysicsWorld::DrawDebug(uint32_t scriptFlags) {
  // The script's bits differ from Box2D's, so each is translated: 9 becomes shapes plus bounding
  // boxes. Bits not tested here have no effect.
  uint32 flags = 0;
  if (scriptFlags & 1) flags |= b2Draw::e_shapeBit;
  if (scriptFlags & 2) flags |= b2Draw::e_jointBit;
  if (scriptFlags & 4) flags |= b2Draw::e_centerOfMassBit;
  if (scriptFlags & 8) flags |= b2Draw::e_aabbBit;
  if (scriptFlags & 64) flags |= b2Draw::e_pairBit;
  if (flags == 0) return;
  // The draw callbacks change the current colour, so it is kept here and put back at the end.
  const uint32_t colour = GR_Draw_GetColour();
  m_pDebugDraw->SetFlags(flags);
  m_pWorld->DebugDraw();
  m_pDebugDraw->SetFlags(0);
  GR_Draw_SetColour(colour);
}

void PhysicsObject_DrawDebug(const CPhysicsObject* object) {
  if (object == nullptr) return;
  const b2Body* body = object->Body();
  const float f = object->World()->InverseScale();
  const b2Transform& xf = body->GetTransform();
  for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
    const b2Shape* shape = fixture->GetShape();
    if (shape->GetType() == b2Shape::e_polygon) {
      const auto* polygon = static_cast<const b2PolygonShape*>(shape);
      for (int32 i = 0; i < polygon->m_count; ++i) {
        // Vertices are stored relative to the body, so the body's transform comes first and the
        // pixel scale after it.
        const b2Vec2 a = b2Mul(xf, polygon->m_vertices[i]);
        const b2Vec2 b = b2Mul(xf, polygon->m_vertices[(i + 1) % polygon->m_count]);
        GR_Draw_Line(a.x * f, a.y * f, b.x * f, b.y * f);
      }
    } else if (shape->GetType() == b2Shape::e_edge) {
      const auto* edge = static_cast<const b2EdgeShape*>(shape);
      const b2Vec2 a = b2Mul(xf, edge->m_vertex1), b = b2Mul(xf, edge->m_vertex2);
      GR_Draw_Line(a.x * f, a.y * f, b.x * f, b.y * f);
    } else if (shape->GetType() == b2Shape::e_circle) {
      const float r = shape->m_radius;
      const b2Vec2 p = body->GetPosition();
      GR_Draw_Ellipse((p.x - r) * f, (p.y - r) * f, (p.x + r) * f, (p.y + r) * f, true);
    }
  }
  // Box2D lists a joint with both bodies it connects, so it can be reached from either. The
  // anchors are already in world coordinates and need no transform.
  for (const b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next) {
    const b2Joint* joint = edge->joint;
    switch (joint->GetType()) {
      case e_revoluteJoint: {
        const b2Vec2 a = joint->GetAnchorA();
        const float x = a.x * f, y = a.y * f;
        // The offsets are added after scaling, so the cross spans 4 pixels at any scale.
        GR_Draw_Line(x - 2, y - 2, x + 2, y + 2);
        GR_Draw_Line(x + 2, y - 2, x - 2, y + 2);
        break;
      }
      case e_prismaticJoint: {
        const b2Vec2 a = joint->GetAnchorA(), p = body->GetPosition();
        GR_Draw_Line(a.x * f, a.y * f, p.x * f, p.y * f);
        break;
      }
      case e_distanceJoint: {
        const b2Vec2 a = joint->GetAnchorA(), b = joint->GetAnchorB();
        GR_Draw_Line(a.x * f, a.y * f, b.x * f, b.y * f);
        break;
      }
      case e_pulleyJoint: {
        const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
        const b2Vec2 ga = pulley->GetGroundAnchorA(), gb = pulley->GetGroundAnchorB();
        const b2Vec2 a = pulley->GetAnchorA(), b = pulley->GetAnchorB();
        // Each side's rope runs from its ground anchor to the anchor on its body; the stretch
        // between the two ground anchors is not drawn.
        GR_Draw_Line(ga.x * f, ga.y * f, a.x * f, a.y * f);
        GR_Draw_Line(gb.x * f, gb.y * f, b.x * f, b.y * f);
        break;
      }
      default: break;
    }
  }
}
